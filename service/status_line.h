// The one-line summary of the latest run that the service shows to its supervisor (systemd's
// STATUS=, seen in `systemctl status`). Built from fixed English phrases, addresses, counts and
// times, the reason of the first failed record or of a failed lookup (service/update_run.h
// FailureReason), never a token; the pieces of a reply it shows are the record API's code and
// message (the record client drops a message that holds the token). Every text that comes from
// outside is cut to its printable characters (support/printable.h) and to a length here, whatever
// the outcome holds, so that no reply can break the line, add a notification of its own or make
// the notification too long to send.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>

#include "service/run_outcome.h"

namespace vantrel {

// "YYYY-MM-DD HH:MM:SS" for the broken-down local time `t`.
std::string StatusTime(const std::tm& t);

// "HH:MM:SS" for the broken-down local time `t`.
std::string ClockTime(const std::tm& t);

// The most characters of DNSPod's message that a status line shows.
inline constexpr std::size_t kMaxShownMessage = 120;
// The most characters of a status line that names a failed record's or lookup's reason.
inline constexpr std::size_t kMaxStatusLine = 200;
// The most characters of any line below, whatever its outcome holds (counts and period at their
// largest): every text from outside is cut, and some of a reason always shows. Far within the
// 4096 bytes that systemd reads of one notification, even at 4 bytes a character.
inline constexpr std::size_t kMaxStatusText = 320;

// The line for a run in which the record API (refusal.api) refused the login or the account, or
// whose records the pause that followed held back; `next_try` is the ClockTime of the first run
// after the pause:
//   "DNSPod refused the login (-1 登录失败); record calls paused for 3 runs, until about 14:05:30"
//   "DNSPod refused the login (-1 登录失败); record calls resume next run, at about 14:05:30"
// The API's code and message appear with their printable characters only (no control, format
// or line separator characters), at most kMaxShownCode and kMaxShownMessage of them.
std::string RefusalLine(const RunOutcome::Refusal& refusal, const std::string& next_try);

// The last address that every record took, and when (StatusTime text); both empty before.
struct LastApplied {
  std::string ip;
  std::string at;
};

// The status line for `outcome`, ended at `now` (StatusTime text):
//   "203.0.113.7 applied to 2 of 2 records at NOW"
//   "1 of 2 records failed at NOW: home.example.com: DNSPod -1 登录失败; retrying in 30 s"
//     (the first failed record and its reason, cut so that the line has at most
//     kMaxStatusLine characters; without a report: "1 of 2 records failed at NOW, retrying in
//     30 s")
//   "203.0.113.7 unchanged at NOW"
//   "address lookup failed at NOW: timed out after 10 s; last applied 203.0.113.7 at THEN"
//   "address lookup failed at NOW: could not connect; nothing applied yet"
//     (the lookup's reason, outcome.lookup_reason, cut like a failed record's; without one:
//     "address lookup failed at NOW; nothing applied yet")
// ("IPv6 address lookup failed ..." for AAAA records) and no line (empty) for a run that a later
// one overtook: that one reports. (A run with a refusal gets its RefusalLine from StatusTracker
// instead.) Only `outcome` itself is described, not its other_types.
// `retry` is the schedule's period, shown in whole seconds; `max_length` replaces
// kMaxStatusLine as the length that a reason is cut to fit.
std::string StatusLine(const RunOutcome& outcome, const std::string& now,
                       const LastApplied& last_applied, std::chrono::seconds retry,
                       std::size_t max_length = kMaxStatusLine);

// Turns the outcomes of runs, which may overlap, into status lines: remembers what was last
// applied, and when, across runs.
class StatusTracker {
 public:
  explicit StatusTracker(std::chrono::seconds retry) : retry_(retry) {}

  // The line for `outcome`, ended at the local time `now`: its RefusalLine when it (or its
  // other_types) carries a refusal, the next try being a period for each paused run and one
  // more after `now`. A run over A and AAAA records gets the StatusLine of each type, joined by
  // "; " (a type that a later run overtook left out), its reasons (of failed records or a failed
  // lookup) cut so that the whole stays within kMaxStatusLine where the other type's part leaves
  // room:
  //   "203.0.113.7 unchanged at NOW; 2001:db8::7 applied to 1 of 1 records at NOW"
  std::string Line(const RunOutcome& outcome, std::chrono::system_clock::time_point now);

 private:
  std::mutex mutex_;
  std::chrono::seconds retry_;
  LastApplied last_applied_;       // A records
  LastApplied last_applied_ipv6_;  // AAAA records
};

}  // namespace vantrel
