// The pause of the record API after it refused the login or the account (an Error of kind
// kAccountRefused or kAccountHeld, as provider/account_pause.h names them): DNSPod locks the
// API login of an account that keeps failing, and asks a client whose login fails to stop trying
// at once.
//
// The pause is counted in scheduled runs, by the tickets of RunOrder, so it falls on the
// schedule's grid. After the k-th account-level refusal in a row, a growing pause skips the
// record API in the next 2^(k-1) - 1 runs (0, 1, 3, 7, 15, 31, 63, then 119 at most: about an
// hour); an hour's pause skips it in the next 119 runs at once. A pause covers the refused run's
// own later records and every run that started before it too, so nothing sends a record request
// between a refusal and the end of its pause. A run whose calls the record API answered
// otherwise (success, or a failure of one call) ends the sequence: the next refusal pauses for
// 0 runs again.
//
// The pause lives in the process only: a restart tries at once. All members are safe to call
// from several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "service/run_order.h"
#include "support/error.h"

namespace vantrel {

// Runs skipped after the k-th growing refusal in a row: element k - 1, the last for any later k.
inline constexpr std::array<std::uint64_t, 8> kGrowingPauseRuns{0, 1, 3, 7, 15, 31, 63, 119};
// Runs skipped after a refusal that pauses an hour: the next try is the 120th run, an hour of
// 30-second runs after the refused one.
inline constexpr std::uint64_t kHourPauseRuns = 119;

// The runs that a refusal of `kind` skips when it is the `in_a_row`-th account-level refusal in
// a row (1 for the first): an hour's for kAccountHeld, a growing pause otherwise.
// REQUIRES: in_a_row >= 1.
std::uint64_t PausedRuns(ErrorKind kind, std::uint64_t in_a_row);

class RecordApiPause {
 public:
  using Ticket = RunOrder::Ticket;

  // Why a run may not call the record API.
  struct Closed {
    Error refusal;  // the refusal that started the pause
    // Scheduled runs after the asking one that the pause still covers (at least 0).
    std::uint64_t runs_left = 0;
  };

  // Whether the run holding `ticket` may call the record API now: nullopt when it may.
  std::optional<Closed> ClosedFor(Ticket ticket) const;

  // The run holding `ticket` got `refusal`: the record API is closed to every run up to the
  // PausedRuns-th after it. Returns the runs paused. REQUIRES: refusal.IsAccountRefusal().
  std::uint64_t Refused(Ticket ticket, const Error& refusal);

  // The run holding `ticket` ended its record phase with at least one answer of the record API
  // and no account-level refusal: the next refusal counts as the first in a row again. Ignored
  // from a run that a pause covered, which says nothing about the account since.
  void Answered(Ticket ticket);

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  std::uint64_t in_a_row_ = 0;  // account-level refusals since the last answered run
  Ticket refused_run_ = 0;      // the run of the latest refusal; 0 before any
  Ticket closed_through_ = 0;   // no run with a ticket up to this one calls the API
  Error refusal_;               // the latest refusal
};

}  // namespace vantrel
