// Everything the soak counts and samples: filled in by the driver (bench/soak.cc) and the runs,
// read by the report (bench/soak_report.h). The runs update the atomic counters and the tallies
// from their own threads.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.h"
#include "support/error.h"

namespace vantrel::soak {

// The logger's sink: sorts every line by its message, which must be exactly one of the update
// run's messages (tests/service/log_lines.h) for one of the configured records.
class LineCounts {
 public:
  explicit LineCounts(std::vector<DomainConfig> records) : records_(std::move(records)) {}

  void Count(std::string_view line);

  std::atomic<long long> unchanged{0};
  std::atomic<long long> refreshed{0};
  std::atomic<long long> failed{0};
  std::atomic<long long> malformed{0};

 private:
  const std::vector<DomainConfig> records_;
};

// How long runs took, in 1 ms buckets up to 2 s.
class DurationHistogram {
 public:
  void Add(std::chrono::steady_clock::duration d);
  // The bucket (in ms) below which `fraction` of the runs fall.
  long long Quantile(double fraction) const;

 private:
  static constexpr long long kBuckets = 2000;
  std::array<std::atomic<long long>, kBuckets> buckets_{};
};

// Failure texts and how often each came, for the report.
class ErrorTally {
 public:
  void Add(const Error& error);
  // "count x text" lines for the most frequent texts, most frequent first.
  std::string Top(std::size_t limit) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, long long> counts_;
};

// What the runs' exchanges went through: the address lookups that failed, and the texts of the
// failures of lookups and of the record API's form posts.
struct ExchangeErrors {
  std::atomic<long long> lookup_failures{0};
  ErrorTally lookup_errors;
  ErrorTally post_errors;
};

struct Figures {
  explicit Figures(std::vector<DomainConfig> records) : lines(std::move(records)) {}

  std::atomic<long long> started{0}, finished{0}, not_started{0};
  // What the runs said they did (RunOutcome): runs by kind, and the record lines they logged.
  std::atomic<long long> unchanged_runs{0}, tried_runs{0}, overtaken_runs{0};
  std::atomic<long long> tried_lines{0}, overtaken_lines{0};
  std::atomic<int> in_flight{0}, peak_in_flight{0};
  LineCounts lines;
  DurationHistogram durations;
  ExchangeErrors exchanges;

  long long baseline_threads = 0;
  long long rss_start = 0, hwm_end = 0;
  std::vector<std::pair<long long, long long>> rss_samples;  // (runs so far, VmRSS)
  long long fds_start = 0, fds_mid = 0, fds_end = 0;
  long long mid_runs = 0;
  long long segments = 0, threads_min = -1, threads_max = -1, threads_off = 0;
};

// Resident memory in the middle and at the end of the soak, and the growth between them.
struct MemoryFigures {
  long long first = -1, mid = -1, end = -1;
  double growth = 0.0;  // percent
};

// Middle and end are medians over the samples of the last tenth of the `runs` before them, so
// that one sample taken just after a burst of overlapping runs does not decide.
MemoryFigures MemoryOf(const Figures& figures, long long runs);

}  // namespace vantrel::soak
