#include "tests/provider/http/failing_directory_read.h"

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace vantrel::testing {
namespace {

// Calls left before the failing one; negative: no failure armed.
std::atomic<int> entries_left{-1};
std::atomic<int> failure_errno{0};

// True when this call is the one to fail (errno is then set).
bool failsNow() {
  int left = entries_left.load();
  while (left >= 0) {
    if (entries_left.compare_exchange_weak(left, left - 1)) {
      if (left > 0) return false;
      errno = failure_errno.load();
      return true;
    }
  }
  return false;
}

using EntryPoint = void* (*)(DIR*);

// The next definition of the C library entry point `name`.
EntryPoint next(const char* name) { return reinterpret_cast<EntryPoint>(dlsym(RTLD_NEXT, name)); }

}  // namespace

FailingDirectoryRead::FailingDirectoryRead(int entries, int error_number) {
  failure_errno = error_number;
  entries_left = entries;
}

FailingDirectoryRead::~FailingDirectoryRead() { entries_left = -1; }

}  // namespace vantrel::testing

// Both entry points, by their symbol names: in a 32-bit build with large-file support,
// <dirent.h> makes "readdir" in the source mean the symbol readdir64, so the names are given
// here as symbols, and the entries as plain pointers (only passed on, never read).
extern "C" void* failingReaddir(DIR* directory) __asm__("readdir");
extern "C" void* failingReaddir64(DIR* directory) __asm__("readdir64");

extern "C" void* failingReaddir(DIR* directory) {
  if (vantrel::testing::failsNow()) return nullptr;
  static const auto real = vantrel::testing::next("readdir");
  if (real == nullptr) {
    errno = ENOSYS;
    return nullptr;
  }
  return real(directory);
}

extern "C" void* failingReaddir64(DIR* directory) {
  if (vantrel::testing::failsNow()) return nullptr;
  static const auto real = vantrel::testing::next("readdir64");
  if (real == nullptr) {
    errno = ENOSYS;
    return nullptr;
  }
  return real(directory);
}
