// The soak's leak figure: allocations still unreachable at the end, counted by LeakSanitizer
// where the build has it (an AddressSanitizer build, and soak_lsan, which links it alone).
#pragma once

#include <string>

namespace vantrel::soak {

struct LeakFigure {
  bool measured = false;
  long long allocations = 0;
  long long bytes = 0;
  std::string note;
  std::string report;  // LeakSanitizer's report when it found real leaks
};

// Whether this build can measure leaks at all.
#if defined(__SANITIZE_ADDRESS__) || defined(VANTREL_SOAK_LEAK_SANITIZER)
#define VANTREL_SOAK_LEAK_CHECK 1
inline constexpr bool kLeaksMeasurable = true;
#else
inline constexpr bool kLeaksMeasurable = false;
#endif

// Asks LeakSanitizer for the leaked allocations (with one planted first, so that a figure of 0
// counts only when the check is proven live); without it, a figure that says so.
LeakFigure CheckLeaks();

}  // namespace vantrel::soak
