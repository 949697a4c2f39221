#include "service/record_recheck.h"

#include <unistd.h>

#include <utility>

namespace vantrel {

RecordRecheck::RecordRecheck(MonotonicClock& clock, std::optional<std::chrono::seconds> interval,
                             std::string request_file)
    : clock_(clock), interval_(interval), request_file_(std::move(request_file)) {}

bool RecordRecheck::Due(RecordType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Whoever removes the file takes the request: a second run finds it gone.
  if (!request_file_.empty() && unlink(request_file_.c_str()) == 0) confirmed_ = {};
  const std::optional<std::chrono::steady_clock::time_point>& confirmed = confirmed_[index(type)];
  if (!confirmed) return true;
  return interval_ && clock_.Now() - *confirmed >= *interval_;
}

void RecordRecheck::Confirmed(RecordType type) {
  std::lock_guard<std::mutex> lock(mutex_);
  confirmed_[index(type)] = clock_.Now();
}

}  // namespace vantrel
