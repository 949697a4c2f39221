/*
 * Interposes getaddrinfo for the whole process: one host name parks its caller on a condition
 * variable, and other names are forwarded to the definition that dlsym finds next. The release
 * flag and the counts of entered and finished lookups share one mutex, so a test can see that a
 * lookup began and later wait until none is left inside.
 */
#include "tests/provider/http/hung_resolver.h"

#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vantrel::testing {
namespace {

struct HungState {
  std::mutex mutex;
  std::condition_variable changed;
  // Nothing sets this back to false, so after a release later lookups of the name fail without
  // waiting.
  bool released = false;
  int started = 0;
  int returned = 0;
};

// Never destroyed: a resolver thread left behind may still return into it while the process
// exits.
HungState& state() {
  static HungState& instance = *new HungState();
  return instance;
}

int hangThenFail() {
  HungState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  ++s.started;
  s.changed.wait_for(lock, kHungLookupLimit, [&s] { return s.released; });
  ++s.returned;
  // ReleaseHungLookups waits on this same condition variable for returned to reach started.
  s.changed.notify_all();
  return EAI_AGAIN;
}

}  // namespace

int HungLookupsStarted() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().started;
}

bool ReleaseHungLookups() {
  HungState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.released = true;
  s.changed.notify_all();
  return s.changed.wait_for(lock, std::chrono::seconds(10),
                            [&s] { return s.returned == s.started; });
}

}  // namespace vantrel::testing

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  if (node != nullptr && std::strcmp(node, vantrel::testing::kHungHost) == 0) {
    return vantrel::testing::hangThenFail();
  }
  using Function = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  // RTLD_NEXT starts the search after this object; finding this definition again would recurse
  // without end.
  static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (next == nullptr) return EAI_SYSTEM;
  return next(node, service, hints, result);
}
