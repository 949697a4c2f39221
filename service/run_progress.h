// How the update runs are getting on, as the service's watchdog judges it. A run that blocks (a
// log write into a pipe nobody reads, a stalled journal, a terminal paused with Ctrl-S) holds the
// logger and the record phase, and every later run waits behind it; the schedule itself keeps
// ticking, so pings from the schedule alone would tell systemd that all is well.
//
// All members are safe to call from several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>

#include "service/logger.h"
#include "service/schedule.h"

namespace vantrel {

class RunProgress {
 public:
  using Duration = std::chrono::steady_clock::duration;

  // The most one exchange may take, and the slack added to every bound below.
  static constexpr std::chrono::seconds kExchangeLimit{10};
  static constexpr std::chrono::seconds kMargin{30};
  // How long one log write may block.
  static constexpr std::chrono::seconds kLogWriteLimit{30};
  // How many periods may pass without any run finishing.
  static constexpr int kPeriodsWithoutFinish = 4;

  // REQUIRES: `clock` outlives this object.
  RunProgress(MonotonicClock& clock, Duration period);

  // A run entered the record phase to update `records` records, or left it. Its worst case is
  // two exchanges per record, plus kMargin.
  void RecordPhaseEntered(std::size_t records);
  void RecordPhaseLeft();
  // The run in the record phase is done with one record, whatever became of it: progress.
  void RecordDone();
  // The run in the record phase makes one exchange more than its worst case counted (a record
  // API reading a further page of a long list): the phase's bound grows by kExchangeLimit.
  void RecordPhaseExtended();

  // `sink` with each write timed: a write that has begun and not ended counts as held.
  Logger::Sink TimedSink(Logger::Sink sink);

  // A run ended, whatever its outcome, unless the record phase turned it away: a run that
  // leaves its work to another one that waits, or to one stuck in the phase, is no progress,
  // and is not told here.
  void RunFinished();

  // True while the runs make progress: no run has held the record phase past its worst case,
  // no log write has blocked past kLogWriteLimit, and some run finished or some record was done
  // (or the first run started) within kPeriodsWithoutFinish periods.
  bool Healthy();

 private:
  void progressed();

  MonotonicClock& clock_;
  const Duration period_;
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> phase_deadline_;  // guarded by mutex_
  std::optional<std::chrono::steady_clock::time_point> write_began_;     // guarded by mutex_
  std::chrono::steady_clock::time_point last_progress_;                  // guarded by mutex_
};

}  // namespace vantrel
