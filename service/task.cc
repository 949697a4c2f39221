#include "service/task.h"

#include <system_error>
#include <thread>
#include <utility>

namespace vantrel {

bool StartDetached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vantrel
