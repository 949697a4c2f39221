#include "service/record_api_pause.h"

#include <algorithm>

namespace vantrel {

std::uint64_t PausedRuns(ErrorKind kind, std::uint64_t in_a_row) {
  if (kind == ErrorKind::kAccountHeld) return kHourPauseRuns;
  const std::uint64_t index = std::min<std::uint64_t>(in_a_row, kGrowingPauseRuns.size()) - 1;
  return kGrowingPauseRuns[index];
}

std::optional<RecordApiPause::Closed> RecordApiPause::ClosedFor(Ticket ticket) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (refused_run_ == 0 || ticket > closed_through_) return std::nullopt;
  // A run that started before the refused one waits in its place: the next try is still the
  // first run after the pause.
  return Closed{refusal_, closed_through_ - std::max(ticket, refused_run_)};
}

std::uint64_t RecordApiPause::Refused(Ticket ticket, const Error& refusal) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++in_a_row_;
  const std::uint64_t runs = PausedRuns(refusal.Kind(), in_a_row_);
  refusal_ = refusal;
  refused_run_ = std::max(refused_run_, ticket);
  closed_through_ = std::max(closed_through_, ticket + runs);
  return runs;
}

void RecordApiPause::Answered(Ticket ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ticket <= closed_through_) return;
  in_a_row_ = 0;
}

}  // namespace vantrel
