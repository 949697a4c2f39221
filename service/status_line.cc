#include "service/status_line.h"

#include <cstdio>

#include "support/local_time.h"

namespace vantrel {

std::string StatusTime(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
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
  return std::to_string(outcome.failed) + of_records + " failed at " + now + ", retrying in " +
         std::to_string(retry.count()) + " s";
}

std::string StatusTracker::Line(const RunOutcome& outcome,
                                std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::string at = StatusTime(LocalTime(seconds));

  std::lock_guard<std::mutex> lock(mutex_);
  if (outcome.kind == RunOutcome::Kind::kRecordsTried && outcome.failed == 0) {
    last_applied_ = {outcome.ip, at};
  }
  return StatusLine(outcome, at, last_applied_, retry_);
}

}  // namespace vantrel
