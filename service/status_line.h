// The one-line summary of the latest run that the service shows to its supervisor (systemd's
// STATUS=, seen in `systemctl status`). Built only from fixed English phrases, addresses, counts
// and times: never a token, a reply or an error's text.
#pragma once

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

#include "service/run_outcome.h"

namespace vantrel {

// "YYYY-MM-DD HH:MM:SS" for the broken-down local time `t`.
std::string StatusTime(const std::tm& t);

// The last address that every record took, and when (StatusTime text); both empty before.
struct LastApplied {
  std::string ip;
  std::string at;
};

// The status line for `outcome`, ended at `now` (StatusTime text):
//   "203.0.113.7 applied to 2 of 2 records at NOW"
//   "1 of 2 records failed at NOW, retrying in 30 s"
//   "203.0.113.7 unchanged at NOW"
//   "address lookup failed at NOW; last applied 203.0.113.7 at THEN"
//   "address lookup failed at NOW; nothing applied yet"
// and no line (empty) for a run that a later one overtook: that one reports.
// `retry` is the schedule's period, shown in whole seconds.
std::string StatusLine(const RunOutcome& outcome, const std::string& now,
                       const LastApplied& last_applied, std::chrono::seconds retry);

// Turns the outcomes of runs, which may overlap, into status lines: remembers what was last
// applied, and when, across runs.
class StatusTracker {
 public:
  explicit StatusTracker(std::chrono::seconds retry) : retry_(retry) {}

  // The line for `outcome`, ended at the local time `now`.
  std::string Line(const RunOutcome& outcome, std::chrono::system_clock::time_point now);

 private:
  std::mutex mutex_;
  std::chrono::seconds retry_;
  LastApplied last_applied_;
};

}  // namespace vantrel
