// The order among overlapping update runs, which keeps a slow run from putting a record back on
// an older address after a newer run has seen a different one.
//
// Runs take a ticket as they start, so tickets follow the order in which runs started, and
// report under it the address they looked up. A run is overtaken once a run that started after
// it has looked up a different address: that run will bring every record to its address, and the
// older one must not undo its work. The record phase of a run (its record updates and the write
// of the address memory) is entered by one run at a time.
//
// All members are safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel {

class RunOrder {
 public:
  using Ticket = std::uint64_t;

  // A new ticket, higher than every one handed out before.
  Ticket Start();

  // Records that the run holding `ticket` looked up `ip`.
  void Looked(Ticket ticket, const std::string& ip);

  // True when a run with a higher ticket than `ticket` has looked up an address other than `ip`.
  bool Overtaken(Ticket ticket, const std::string& ip) const;

  // Waits until no other run is in its record phase; the phase lasts as long as the lock.
  std::unique_lock<std::mutex> EnterRecordPhase();

  // How many runs are waiting in EnterRecordPhase right now (to observe overlaps).
  int RunsWaitingForRecords() const;

 private:
  struct Lookup {
    Ticket ticket;
    std::string ip;
  };

  mutable std::mutex mutex_;
  Ticket next_ = 1;  // guarded by mutex_
  int waiting_ = 0;  // guarded by mutex_
  // The lookup with the highest ticket, and the highest-ticket one of a different address
  // (guarded by mutex_). For any address, one of the two is the newest lookup of another
  // address, so they answer Overtaken for every run, however many lookups came before.
  std::optional<Lookup> newest_;
  std::optional<Lookup> newest_other_;

  std::mutex record_phase_;
};

}  // namespace vantrel
