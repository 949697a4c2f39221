// Tells a test whether an update run waits for the record phase, seen through RunOrder the way
// the runs themselves see it: a caller older than every run that asks for the phase is turned
// away at once when a run already waits, and is replaced as soon as one comes to wait.
#pragma once

#include <chrono>
#include <future>

#include "service/run_order.h"

namespace vantrel::testing {

class RecordPhaseProbe {
 public:
  // Takes its ticket at once. REQUIRES: made before the runs it watches start, so that it is
  // older than all of them; `order` outlives the probe.
  explicit RecordPhaseProbe(RunOrder& order) : order_(order), ticket_(order.Start()) {}

  // Waits, at most `limit`, until a run waits for the record phase while another holds it.
  // While none does, the probe waits in its place, which changes nothing for the runs: the
  // first one that comes to wait takes the place, as from any older waiter. False when no run
  // came to wait within `limit`, or when the phase was free (the probe then held it for an
  // instant). A probe left waiting is waited for when it goes away: it leaves once a run takes
  // its place or the run holding the phase leaves it.
  bool WaitForWaitingRun(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!pending_.valid()) {
      pending_ = std::async(std::launch::async, [this] {
        const RunOrder::RecordPhase phase = order_.EnterRecordPhase(ticket_);
        return !phase.held();
      });
    }
    if (pending_.wait_for(limit) != std::future_status::ready) return false;
    return pending_.get();
  }

 private:
  RunOrder& order_;
  const RunOrder::Ticket ticket_;
  std::future<bool> pending_;
};

}  // namespace vantrel::testing
