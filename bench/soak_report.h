// What the soak prints, and its verdict.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/soak_figures.h"
#include "bench/soak_leaks.h"
#include "bench/soak_options.h"
#include "config/config.h"

namespace vantrel::soak {

// The sanitizer runtimes (GCC 12's ASan and LSan, measured) keep a few KiB for every thread
// ever started, and runs keep starting new ones, so under a sanitizer resident memory grows with
// the runs for that alone: it is judged only in a build without one.
#if defined(VANTREL_SOAK_LEAK_CHECK) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryJudged = false;
#else
inline constexpr bool kMemoryJudged = true;
#endif

// The setting: runs, period, timeout, where the fakes listen, the records.
void PrintSetting(const Options& options, const Config& config, const std::string& echo_url,
                  const std::string& api_base);

// Runs, log lines, the fakes' own counts (`fake`, from their "stats"), run durations, errors,
// threads and descriptors.
void PrintRunFigures(const Figures& figures, const std::map<std::string, long long>& fake);

// Resident memory, leaks, CPU time and the time the whole soak took since `began`.
void PrintResourceFigures(const Options& options, const Figures& figures,
                          const MemoryFigures& memory, const LeakFigure& leaks,
                          std::chrono::steady_clock::time_point began);

// What did not hold; empty when everything did.
std::vector<std::string> Verdict(const Options& options, const Figures& figures, long long records,
                                 const MemoryFigures& memory, const LeakFigure& leaks);

}  // namespace vantrel::soak
