// The order among overlapping update runs, which keeps a slow run from putting a record back on
// an older address after a newer run has seen a different one.
//
// Runs take a ticket as they start, so tickets follow the order in which runs started, and
// report under it the address they looked up. A run is overtaken once a run that started after
// it has looked up a different address: that run will bring every record to its address, and the
// older one must not undo its work. Each record type has an address of its own (IPv4 for A,
// IPv6 for AAAA), so lookups and overtaking are told apart by record type. The record phase of a
// run (its record updates and the write of the address memory) is entered by one run at a time, and
// at most one run waits for it: when a provider is slow, the runs that the schedule keeps starting
// cannot pile up behind the phase.
//
// All members are safe to call from several threads at once.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "config/config.h"

namespace vantrel {

class RunOrder {
 public:
  using Ticket = std::uint64_t;

  // A new ticket, higher than every one handed out before.
  Ticket Start();

  // Records that the run holding `ticket` looked up `ip` for the records of `type`.
  void Looked(Ticket ticket, const std::string& ip, RecordType type = RecordType::kA);

  // True when a run with a higher ticket than `ticket` has looked up an address other than `ip`
  // for the records of `type`.
  bool Overtaken(Ticket ticket, const std::string& ip, RecordType type = RecordType::kA) const;

  // The record phase of one run, held from EnterRecordPhase until it is destroyed; an empty one
  // means the run was turned away.
  class RecordPhase {
   public:
    RecordPhase() = default;
    RecordPhase(RecordPhase&& other) noexcept;
    RecordPhase& operator=(RecordPhase&&) = delete;
    ~RecordPhase();
    bool held() const { return order_ != nullptr; }

   private:
    friend class RunOrder;
    explicit RecordPhase(RunOrder* order) : order_(order) {}
    RunOrder* order_ = nullptr;
  };

  // Enters the record phase for the run holding `ticket`, waiting while another run holds it.
  // At most one run waits: a run that comes to wait takes the place of an older waiter, which
  // then returns an empty phase, and a run older than the one already waiting gets an empty
  // phase at once. The newer run does whatever the older one would have done, with an address
  // at least as recent.
  RecordPhase EnterRecordPhase(Ticket ticket);

 private:
  struct Lookup {
    Ticket ticket;
    std::string ip;
  };

  void leaveRecordPhase();

  mutable std::mutex mutex_;
  Ticket next_ = 1;  // guarded by mutex_
  // The record phase (guarded by mutex_): whether a run holds it, and the ticket of the one run
  // waiting for it.
  bool phase_held_ = false;
  std::optional<Ticket> phase_waiter_;
  std::condition_variable phase_changed_;
  // Per record type: the lookup with the highest ticket, and the highest-ticket one of a
  // different address. For any address, one of the two is the newest lookup of another
  // address, so they answer Overtaken for every run, however many lookups came before.
  struct Lookups {
    std::optional<Lookup> newest;
    std::optional<Lookup> newest_other;
  };
  static std::size_t index(RecordType type) { return type == RecordType::kAAAA ? 1 : 0; }
  std::array<Lookups, 2> lookups_;  // guarded by mutex_; by index(type)
};

}  // namespace vantrel
