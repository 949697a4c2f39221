// The status line on arbitrary run outcomes: whatever texts a reply, an echo or a platform put
// into an outcome (codes, messages, reasons, names, values, addresses), StatusLine, RefusalLine
// and StatusTracker::Line give one line of printable characters (no line break, so no second
// assignment in the notification), at most kMaxStatusText of them; a single record type's line
// keeps to kMaxStatusLine while its counts and period are ones a configuration can have.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "service/run_outcome.h"
#include "service/status_line.h"
#include "support/local_time.h"
#include "support/printable.h"
#include "support/utf8.h"
#include "tests/fuzz/fuzz_report.h"

namespace vantrel {
namespace {

using fuzz::Printable;
using Report = RunOutcome::RecordReport;

// Counts and a period that a configuration and the pause can give; beyond them only the
// kMaxStatusText bound is promised.
constexpr std::size_t kPlausibleCount = 9'999;
constexpr std::int64_t kPlausiblePeriod = 86'400;

// Texts from outside: short ones mostly, now and then a long one.
std::string outsideText(FuzzedDataProvider& in) {
  const std::size_t length = in.ConsumeBool() ? 5'000 : 300;
  return in.ConsumeRandomLengthString(length);
}

RunOutcome outcome(FuzzedDataProvider& in, bool plausible) {
  RunOutcome out;
  out.kind = in.PickValueInArray({RunOutcome::Kind::kLookupFailed, RunOutcome::Kind::kUnchanged,
                                  RunOutcome::Kind::kRecordsTried, RunOutcome::Kind::kOvertaken});
  out.type = in.ConsumeBool() ? RecordType::kAAAA : RecordType::kA;
  out.ip = outsideText(in);
  const std::size_t most = plausible ? kPlausibleCount : std::numeric_limits<std::size_t>::max();
  out.records = in.ConsumeIntegralInRange<std::size_t>(0, most);
  out.failed = in.ConsumeIntegralInRange<std::size_t>(0, out.records);
  const std::size_t reports = in.ConsumeIntegralInRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < reports; ++i) {
    Report report;
    report.name = outsideText(in);
    report.result = in.PickValueInArray({Report::Result::kSet, Report::Result::kHeld,
                                         Report::Result::kWouldSet, Report::Result::kFailed});
    report.previous = outsideText(in);
    report.reason = outsideText(in);
    out.reports.push_back(report);
  }
  out.lookup_reason = outsideText(in);
  if (in.ConsumeBool()) {
    RunOutcome::Refusal refusal;
    refusal.code = outsideText(in);
    refusal.message = outsideText(in);
    refusal.paused_runs = plausible ? in.ConsumeIntegralInRange<std::uint64_t>(0, kPlausibleCount)
                                    : in.ConsumeIntegral<std::uint64_t>();
    refusal.api = in.PickValueInArray({"DNSPod", "Tencent Cloud"});
    out.refusal = refusal;
  }
  return out;
}

[[noreturn]] void fail(const std::string& line, const std::string& what) {
  fuzz::Fail("status_line_fuzzer", line, what);
}

// Fails unless `line` is one line of printable characters, at most `most` of them.
void checkLine(const std::string& line, std::size_t most, const char* from) {
  const std::string shown = PrintableText(line, std::numeric_limits<std::size_t>::max());
  if (shown != line) {
    fail(line,
         std::string(from) + " holds what cannot be shown on one line; shown: " + Printable(shown));
  }
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < line.size(); pos += DecodeUtf8(line, pos).length) ++characters;
  if (characters > most) {
    fail(line, std::string(from) + " has " + std::to_string(characters) +
                   " characters, more than " + std::to_string(most));
  }
}

std::string statusTime(FuzzedDataProvider& in) {
  // Within a century of 2026, as the system clock gives it.
  const std::time_t t = 1'781'000'000 + in.ConsumeIntegralInRange<std::time_t>(0, 3'155'760'000);
  return StatusTime(LocalTime(t));
}

void check(FuzzedDataProvider& in) {
  // The parts alone, with any counts and period.
  {
    const RunOutcome any = outcome(in, false);
    const LastApplied last{outsideText(in), statusTime(in)};
    const std::chrono::seconds retry(in.ConsumeIntegral<std::int64_t>());
    const std::string now = statusTime(in);
    checkLine(StatusLine(any, now, last, retry), kMaxStatusText, "StatusLine");
    const std::size_t max_length = in.ConsumeIntegralInRange<std::size_t>(0, kMaxStatusLine);
    checkLine(StatusLine(any, now, last, retry, max_length), kMaxStatusText,
              "StatusLine with a shorter length");
    if (any.refusal) {
      checkLine(RefusalLine(*any.refusal, ClockTime(LocalTime(0))), kMaxStatusText, "RefusalLine");
    }
  }
  // One type's line with counts and a period that a configuration can have.
  {
    const RunOutcome plausible = outcome(in, true);
    const LastApplied last{outsideText(in), statusTime(in)};
    const std::chrono::seconds retry(in.ConsumeIntegralInRange<std::int64_t>(1, kPlausiblePeriod));
    checkLine(StatusLine(plausible, statusTime(in), last, retry), kMaxStatusLine,
              "StatusLine with plausible counts");
  }
  // The tracker over a few runs of one or both types, as the notifier asks it.
  const std::chrono::seconds retry(in.ConsumeIntegralInRange<std::int64_t>(1, kPlausiblePeriod));
  StatusTracker tracker(retry);
  auto at = std::chrono::system_clock::from_time_t(1'781'000'000);
  while (in.remaining_bytes() > 0) {
    RunOutcome run = outcome(in, true);
    if (in.ConsumeBool()) {
      RunOutcome other = outcome(in, true);
      other.type = RecordType::kAAAA;
      run.type = RecordType::kA;
      run.other_types.push_back(other);
    }
    at += std::chrono::seconds(in.ConsumeIntegralInRange<std::int64_t>(0, 86'400));
    checkLine(tracker.Line(run, at), kMaxStatusText, "StatusTracker::Line");
  }
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  vantrel::check(in);
  return 0;
}
