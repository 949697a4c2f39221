#include "service/run_order.h"

#include <utility>

namespace vantrel {

RunOrder::Ticket RunOrder::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_++;
}

void RunOrder::Looked(Ticket ticket, const std::string& ip, RecordType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Lookup>& newest = lookups_[index(type)].newest;
  std::optional<Lookup>& newest_other = lookups_[index(type)].newest_other;
  // Lookups may finish in any order; each slot keeps the highest ticket of its address.
  if (newest && newest->ip == ip) {
    if (ticket > newest->ticket) newest->ticket = ticket;
    return;
  }
  if (newest_other && newest_other->ip == ip) {
    if (ticket > newest_other->ticket) newest_other->ticket = ticket;
    if (newest_other->ticket > newest->ticket) std::swap(newest, newest_other);
    return;
  }
  if (!newest || ticket > newest->ticket) {
    newest_other = std::move(newest);
    newest = Lookup{ticket, ip};
  } else if (!newest_other || ticket > newest_other->ticket) {
    newest_other = Lookup{ticket, ip};
  }
  // Otherwise both slots hold newer lookups of other addresses, which already answer for it.
}

bool RunOrder::Overtaken(Ticket ticket, const std::string& ip, RecordType type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::optional<Lookup>& newest = lookups_[index(type)].newest;
  const std::optional<Lookup>& newest_other = lookups_[index(type)].newest_other;
  const std::optional<Lookup>& other = newest && newest->ip == ip ? newest_other : newest;
  return other && other->ticket > ticket;
}

RunOrder::RecordPhase RunOrder::EnterRecordPhase(Ticket ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (phase_waiter_ && *phase_waiter_ > ticket) return RecordPhase();
  if (!phase_held_ && !phase_waiter_) {
    phase_held_ = true;
    return RecordPhase(this);
  }
  // Take the waiting place; an older waiter wakes up and finds it taken.
  phase_waiter_ = ticket;
  phase_changed_.notify_all();
  phase_changed_.wait(lock, [&] { return phase_waiter_ != ticket || !phase_held_; });
  if (phase_waiter_ != ticket) return RecordPhase();
  phase_waiter_.reset();
  phase_held_ = true;
  return RecordPhase(this);
}

void RunOrder::leaveRecordPhase() {
  std::lock_guard<std::mutex> lock(mutex_);
  phase_held_ = false;
  phase_changed_.notify_all();
}

RunOrder::RecordPhase::RecordPhase(RecordPhase&& other) noexcept
    : order_(std::exchange(other.order_, nullptr)) {}

RunOrder::RecordPhase::~RecordPhase() {
  if (order_ != nullptr) order_->leaveRecordPhase();
}

}  // namespace vantrel
