#include "service/run_progress.h"

#include <string_view>
#include <utility>

namespace vantrel {

RunProgress::RunProgress(MonotonicClock& clock, Duration period)
    : clock_(clock), period_(period), last_progress_(clock.Now()) {}

void RunProgress::RecordPhaseEntered(std::size_t records) {
  const auto worst_case = static_cast<long long>(2 * records) * kExchangeLimit + kMargin;
  const auto deadline = clock_.Now() + worst_case;
  std::lock_guard<std::mutex> lock(mutex_);
  phase_deadline_ = deadline;
}

void RunProgress::RecordPhaseExtended() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_deadline_) *phase_deadline_ += kExchangeLimit;
}

void RunProgress::RecordPhaseLeft() {
  std::lock_guard<std::mutex> lock(mutex_);
  phase_deadline_.reset();
}

Logger::Sink RunProgress::TimedSink(Logger::Sink sink) {
  return [this, sink = std::move(sink)](std::string_view line) {
    const auto began = clock_.Now();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      write_began_ = began;
    }
    sink(line);
    std::lock_guard<std::mutex> lock(mutex_);
    write_began_.reset();
  };
}

void RunProgress::RecordDone() { progressed(); }

void RunProgress::RunFinished() { progressed(); }

void RunProgress::progressed() {
  const auto now = clock_.Now();
  std::lock_guard<std::mutex> lock(mutex_);
  last_progress_ = now;
}

bool RunProgress::Healthy() {
  const auto now = clock_.Now();
  std::lock_guard<std::mutex> lock(mutex_);
  if (phase_deadline_ && now > *phase_deadline_) return false;
  if (write_began_ && now - *write_began_ > kLogWriteLimit) return false;
  return now - last_progress_ <= kPeriodsWithoutFinish * period_;
}

}  // namespace vantrel
