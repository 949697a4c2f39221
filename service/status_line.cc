#include "service/status_line.h"

#include <cstdio>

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

std::string RefusalLine(const RunOutcome::Refusal& refusal, const std::string& next_try) {
  const std::string message = PrintableText(refusal.message, kMaxShownMessage);
  std::string line = refusal.api + " refused the login (" + refusal.code;
  if (!message.empty()) line += " " + message;
  line += "); record calls ";
  if (refusal.paused_runs == 0) return line + "resume next run, at about " + next_try;
  line += "paused for " + std::to_string(refusal.paused_runs);
  line += refusal.paused_runs == 1 ? " run" : " runs";
  return line + ", until about " + next_try;
}

std::string StatusLine(const RunOutcome& outcome, const std::string& now,
                       const LastApplied& last_applied, std::chrono::seconds retry) {
  switch (outcome.kind) {
    case RunOutcome::Kind::kLookupFailed:
      if (last_applied.ip.empty()) {
        return "address lookup failed at " + now + "; nothing applied yet";
      }
      return "address lookup failed at " + now + "; last applied " + last_applied.ip + " at " +
             last_applied.at;
    case RunOutcome::Kind::kUnchanged:
      return outcome.ip + " unchanged at " + now;
    case RunOutcome::Kind::kOvertaken:
      return "";
    case RunOutcome::Kind::kRecordsTried:
      break;
  }
  const std::string of_records = " of " + std::to_string(outcome.records) + " records";
  if (outcome.failed == 0) {
    return outcome.ip + " applied to " + std::to_string(outcome.records) + of_records + " at " +
           now;
  }
  const std::string failed = std::to_string(outcome.failed) + of_records + " failed at " + now;
  const std::string retrying = "retrying in " + std::to_string(retry.count()) + " s";
  for (const RunOutcome::RecordReport& report : outcome.reports) {
    if (report.result != RunOutcome::RecordReport::Result::kFailed) continue;
    // The rest of the line is ASCII: its bytes are its characters.
    const std::size_t room = kMaxStatusLine - failed.size() - retrying.size() - 4;
    return failed + ": " + PrintableText(report.name + ": " + report.reason, room) + "; " +
           retrying;
  }
  return failed + ", " + retrying;
}

std::string StatusTracker::Line(const RunOutcome& outcome,
                                std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::string at = StatusTime(LocalTime(seconds));

  if (outcome.kind == RunOutcome::Kind::kRecordsTried && outcome.refusal) {
    const std::time_t next =
        seconds + static_cast<std::time_t>((outcome.refusal->paused_runs + 1) * retry_.count());
    return RefusalLine(*outcome.refusal, ClockTime(LocalTime(next)));
  }

  std::lock_guard<std::mutex> lock(mutex_);
  if (outcome.kind == RunOutcome::Kind::kRecordsTried && outcome.failed == 0) {
    last_applied_ = {outcome.ip, at};
  }
  return StatusLine(outcome, at, last_applied_, retry_);
}

}  // namespace vantrel
