#include "service/status_line.h"

#include <cstdio>
#include <vector>

#include "support/local_time.h"
#include "support/printable.h"

namespace vantrel {

std::string StatusTime(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string ClockTime(const std::tm& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

namespace {

// An address as a status line shows it. The run's addresses are canonical text already; the
// line holds nothing from outside uncut.
std::string shownAddress(const std::string& ip) { return PrintableText(ip, kMaxShownAddress); }

// `reason` as shown in a line of `max_length` characters whose other parts take `fixed`. The
// other parts are ASCII but for the addresses, so counting their bytes never gives the reason too
// much room. Some of the reason always shows, however little room the caller leaves.
std::string fittedReason(const std::string& reason, std::size_t fixed, std::size_t max_length) {
  constexpr std::size_t kLeastRoom = 24;
  const std::size_t room = max_length > fixed + kLeastRoom ? max_length - fixed : kLeastRoom;
  return PrintableText(reason, room);
}

}  // namespace

std::string RefusalLine(const RunOutcome::Refusal& refusal, const std::string& next_try) {
  std::string said = PrintableText(refusal.code, kMaxShownCode);
  const std::string message = PrintableText(refusal.message, kMaxShownMessage);
  if (!said.empty() && !message.empty()) said += " ";
  said += message;
  std::string line = refusal.api + " refused the login";
  if (!said.empty()) line += " (" + said + ")";
  line += "; record calls ";
  if (refusal.paused_runs == 0) return line + "resume next run, at about " + next_try;
  line += "paused for " + std::to_string(refusal.paused_runs);
  line += refusal.paused_runs == 1 ? " run" : " runs";
  return line + ", until about " + next_try;
}

std::string StatusLine(const RunOutcome& outcome, const std::string& now,
                       const LastApplied& last_applied, std::chrono::seconds retry,
                       std::size_t max_length) {
  const std::string ip = shownAddress(outcome.ip);
  switch (outcome.kind) {
    case RunOutcome::Kind::kLookupFailed: {
      std::string line = outcome.type == RecordType::kAAAA ? "IPv6 " : "";
      line += "address lookup failed at ";
      line += now;
      const std::string tail =
          last_applied.ip.empty()
              ? "; nothing applied yet"
              : "; last applied " + shownAddress(last_applied.ip) + " at " + last_applied.at;
      const std::string reason =
          fittedReason(outcome.lookup_reason, line.size() + 2 + tail.size(), max_length);
      if (!reason.empty()) line += ": " + reason;
      return line + tail;
    }
    case RunOutcome::Kind::kUnchanged:
      return ip + " unchanged at " + now;
    case RunOutcome::Kind::kOvertaken:
      return "";
    case RunOutcome::Kind::kRecordsTried:
      break;
  }
  const std::string of_records = " of " + std::to_string(outcome.records) + " records";
  if (outcome.failed == 0) {
    return ip + " applied to " + std::to_string(outcome.records) + of_records + " at " + now;
  }
  const std::string failed = std::to_string(outcome.failed) + of_records + " failed at " + now;
  const std::string retrying = "retrying in " + std::to_string(retry.count()) + " s";
  for (const RunOutcome::RecordReport& report : outcome.reports) {
    if (report.result != RunOutcome::RecordReport::Result::kFailed) continue;
    const std::size_t fixed = failed.size() + retrying.size() + 4;
    return failed + ": " + fittedReason(report.name + ": " + report.reason, fixed, max_length) +
           "; " + retrying;
  }
  return failed + ", " + retrying;
}

namespace {

// Whether any type of `outcome` carries a refusal: the first such refusal.
const RunOutcome::Refusal* anyRefusal(const RunOutcome& outcome) {
  if (outcome.kind == RunOutcome::Kind::kRecordsTried && outcome.refusal) return &*outcome.refusal;
  for (const RunOutcome& other : outcome.other_types) {
    if (const RunOutcome::Refusal* refusal = anyRefusal(other)) return refusal;
  }
  return nullptr;
}

// Whether the line of `outcome` names a reason, which gives way when the line is long.
bool namesReason(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::Kind::kRecordsTried:
      return outcome.failed > 0;
    case RunOutcome::Kind::kLookupFailed:
      return !outcome.lookup_reason.empty();
    case RunOutcome::Kind::kUnchanged:
    case RunOutcome::Kind::kOvertaken:
      break;
  }
  return false;
}

}  // namespace

std::string StatusTracker::Line(const RunOutcome& outcome,
                                std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::string at = StatusTime(LocalTime(seconds));

  if (const RunOutcome::Refusal* refusal = anyRefusal(outcome)) {
    const std::time_t next =
        seconds + static_cast<std::time_t>((refusal->paused_runs + 1) * retry_.count());
    return RefusalLine(*refusal, ClockTime(LocalTime(next)));
  }

  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const RunOutcome*> parts{&outcome};
  for (const RunOutcome& other : outcome.other_types) parts.push_back(&other);
  std::vector<std::string> lines;
  for (const RunOutcome* part : parts) {
    LastApplied& last_applied =
        part->type == RecordType::kAAAA ? last_applied_ipv6_ : last_applied_;
    if (part->kind == RunOutcome::Kind::kRecordsTried && part->failed == 0) {
      last_applied = {part->ip, at};
    }
    lines.push_back(StatusLine(*part, at, last_applied, retry_));
  }
  if (lines.size() == 2 && !lines[0].empty() && !lines[1].empty() &&
      lines[0].size() + lines[1].size() + 2 > kMaxStatusLine) {
    // Reasons give way: each part with one gets what the other leaves, or half.
    const std::size_t half = (kMaxStatusLine - 2) / 2;
    for (std::size_t i = 0; i < 2; ++i) {
      if (!namesReason(*parts[i])) continue;
      const std::size_t other = namesReason(*parts[1 - i]) ? half : lines[1 - i].size();
      const std::size_t room = kMaxStatusLine - 2 > other ? kMaxStatusLine - 2 - other : 0;
      const LastApplied& last_applied =
          parts[i]->type == RecordType::kAAAA ? last_applied_ipv6_ : last_applied_;
      lines[i] = StatusLine(*parts[i], at, last_applied, retry_, room);
    }
  }
  std::string line;
  for (const std::string& part : lines) {
    if (part.empty()) continue;
    if (!line.empty()) line += "; ";
    line += part;
  }
  return line;
}

}  // namespace vantrel
