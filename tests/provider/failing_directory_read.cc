// Both names are defined here, so this file must see both as they are: a 32-bit build with
// large-file support would otherwise turn the declaration of readdir into one of readdir64.
#undef _FILE_OFFSET_BITS

#include "tests/provider/failing_directory_read.h"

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

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

FailingDirectoryRead::FailingDirectoryRead(int entries, int error_number) {
  failure_errno = error_number;
  entries_left = entries;
}

FailingDirectoryRead::~FailingDirectoryRead() { entries_left = -1; }

}  // namespace vantrel::testing

extern "C" dirent* readdir(DIR* directory) {
  if (vantrel::testing::failsNow()) return nullptr;
  static const auto real = vantrel::testing::next<dirent* (*)(DIR*)>("readdir");
  if (real == nullptr) {
    errno = ENOSYS;
    return nullptr;
  }
  return real(directory);
}

extern "C" dirent64* readdir64(DIR* directory) {
  if (vantrel::testing::failsNow()) return nullptr;
  static const auto real = vantrel::testing::next<dirent64* (*)(DIR*)>("readdir64");
  if (real == nullptr) {
    errno = ENOSYS;
    return nullptr;
  }
  return real(directory);
}
