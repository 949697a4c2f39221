// Pings to a monitoring service that raises the alarm when they stop or say that something
// failed: Healthchecks (its ping URL, and the same URL with "/fail" for a failure,
// https://healthchecks.io/docs/signaling_failures/) or an Uptime Kuma push monitor (the push URL
// as its web interface gives it, "https://HOST/api/push/TOKEN?status=up&msg=OK&ping=", and with
// "status=down" for a failure, as https://github.com/louislam/uptime-kuma serves them).
//
// After each run: when every record holds its address (the run applied it, found it in place or
// found the address unchanged), `url` is fetched, at most once every kMinGap; when a record or
// a lookup failed, `fail_url` is fetched, once when the failures begin and then at most once
// every kMinGap while they last. The first run that holds every record again pings `url` at once.
// A run that a later one overtook decides nothing. A ping that could not be delivered is owed:
// the next run of the same verdict tries it again.
//
// Each ping is one GET through the program's HttpExchange (10 s in all, verified TLS, no
// redirect from HTTPS to another scheme), whose reply is read and dropped; its status code is not
// looked at. The URLs carry secrets: no text made here holds more of them than the scheme and
// host. A ping changes nothing that a run did; one not delivered only adds a note to the status
// line. All members are safe to call from several threads at once.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "provider/http/http_exchange.h"
#include "service/run_outcome.h"
#include "service/schedule.h"

namespace vantrel {

class Heartbeat {
 public:
  static constexpr std::chrono::minutes kMinGap{5};

  // Either URL may be empty: no ping of that kind. REQUIRES: `exchange` and `clock` outlive the
  // object.
  Heartbeat(HttpExchange& exchange, MonotonicClock& clock, std::string url, std::string fail_url);

  // Sends the ping that `outcome` calls for, if any is due, and waits for it. Returns the note for
  // the status line when one was due and not delivered ("heartbeat not delivered: timed out
  // after 10 s"), else nothing.
  std::string AfterRun(const RunOutcome& outcome);

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  const std::string url_;
  const std::string fail_url_;
  HttpExchange& exchange_;
  MonotonicClock& clock_;
  std::mutex mutex_;
  bool failing_ = false;  // guarded by mutex_: the last run that decided had a failure
  // Guarded by mutex_: when each kind of ping was last sent (or is being sent); nullopt when
  // one is owed at once.
  std::optional<TimePoint> last_ok_;
  std::optional<TimePoint> last_fail_;
};

}  // namespace vantrel
