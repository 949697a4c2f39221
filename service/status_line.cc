#include "service/status_line.h"

#include <cstdio>

#include "support/local_time.h"
#include "support/utf8.h"

namespace vantrel {

namespace {

// True for the characters a status line may show: none of the controls (C0, DEL, C1), the
// invisible format characters that could reorder or hide text, or the line and paragraph
// separators.
bool isShown(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c == 0x00AD || c == 0x061C || c == 0x180E || c == 0xFEFF) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E)) return false;
  if ((c >= 0x2060 && c <= 0x206F) || (c >= 0xFFF9 && c <= 0xFFFB)) return false;
  return true;
}

// `message` with only the characters a status line shows, at most kMaxShownMessage of them.
std::string shownMessage(const std::string& message) {
  std::string shown;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < message.size() && count < kMaxShownMessage;) {
    const Utf8Char c = DecodeUtf8(message, pos);
    if (c.valid && isShown(c.code)) {
      shown.append(message, pos, c.length);
      ++count;
    }
    pos += c.length;
  }
  return shown;
}

}  // namespace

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
  const std::string message = shownMessage(refusal.message);
  std::string line = "DNSPod refused the login (" + refusal.code;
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
  return std::to_string(outcome.failed) + of_records + " failed at " + now + ", retrying in " +
         std::to_string(retry.count()) + " s";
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
