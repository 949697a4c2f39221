#include "bench/soak_leaks.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/testing/temp_dir.h"

#ifdef VANTREL_SOAK_LEAK_CHECK
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace vantrel::soak {

#ifdef VANTREL_SOAK_LEAK_CHECK

namespace {

// One allocation that is deliberately made unreachable before the check, so that the check
// proves it is live: a figure of 0 counts only when LeakSanitizer found this one.
constexpr std::size_t kPlantedBytes = 7919;
constexpr std::uintptr_t kHideMask = 0x5a5a'5a5a'5a5a'5a5aULL;
volatile std::uintptr_t hidden_planted = 0;

[[gnu::noinline]] void plantLeak() {
  void* block = std::malloc(kPlantedBytes);
  std::memset(block, 0x2a, kPlantedBytes);
  hidden_planted = reinterpret_cast<std::uintptr_t>(block) ^ kHideMask;
}

[[gnu::noinline]] void removePlantedLeak() {
  std::free(reinterpret_cast<void*>(hidden_planted ^ kHideMask));
  hidden_planted = 0;
}

// Overwrites the stack area where plantLeak's frame was, so no stale copy of the pointer stays
// where LeakSanitizer looks for references.
[[gnu::noinline]] void scrubStack() {
  volatile char area[4096];
  for (char& c : const_cast<char(&)[4096]>(area)) c = 0;
}

}  // namespace

LeakFigure CheckLeaks() {
  LeakFigure figure;
  const testing::TempDir directory;
  const std::string prefix = (directory.path() / "lsan").string();
  plantLeak();
  scrubStack();
  __sanitizer_set_report_path(prefix.c_str());
  const int found = __lsan_do_recoverable_leak_check();
  __sanitizer_set_report_path("stderr");
  removePlantedLeak();
  if (found == 0) {
    figure.note = "not measured: LeakSanitizer is off (ASAN_OPTIONS detect_leaks=0?)";
    return figure;
  }
  std::ifstream report(prefix + "." + std::to_string(::getpid()));
  bool planted_seen = false;
  std::string line;
  std::string text;
  while (std::getline(report, line)) {
    text += line + "\n";
    // "Direct leak of 7919 byte(s) in 1 object(s) allocated from:"
    long long bytes = 0;
    long long objects = 0;
    char kind[16] = {};
    if (std::sscanf(line.c_str(), "%15s leak of %lld byte(s) in %lld object(s)", kind, &bytes,
                    &objects) != 3) {
      continue;
    }
    if (!planted_seen && std::strcmp(kind, "Direct") == 0 &&
        bytes == static_cast<long long>(kPlantedBytes) && objects == 1) {
      planted_seen = true;
      continue;
    }
    figure.allocations += objects;
    figure.bytes += bytes;
  }
  if (!planted_seen) {
    figure.note = "not measured: LeakSanitizer's report lacks the planted allocation";
    figure.report = text;
    return figure;
  }
  figure.measured = true;
  figure.note = "LeakSanitizer, which also found the 1 allocation planted to prove the check live";
  if (figure.allocations > 0) figure.report = text;
  return figure;
}

#else

LeakFigure CheckLeaks() {
  LeakFigure figure;
  figure.note = "not measured in this build, which has no LeakSanitizer (soak_lsan has it)";
  return figure;
}

#endif

}  // namespace vantrel::soak
