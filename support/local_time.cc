#include "support/local_time.h"

#include <time.h>

#include <mutex>

namespace vantrel {
namespace {

std::mutex zone_mutex;

}  // namespace

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  std::lock_guard<std::mutex> lock(zone_mutex);
  localtime_r(&t, &local);
  return local;
}

void RefreshTimeZone() {
  std::lock_guard<std::mutex> lock(zone_mutex);
  tzset();
}

}  // namespace vantrel
