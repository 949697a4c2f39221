/*
 * Turns what overlapping runs hand in from their own threads into numbers the report can print:
 * log lines sorted by exact text, durations put in buckets, failure texts counted, memory samples
 * reduced to medians. Counting goes through atomics and one mutex, so runs need no order among
 * themselves. Quantiles and medians walk the collected data afterwards, once the driver has seen
 * every run end.
 */
#include "bench/soak_figures.h"

#include <algorithm>

#include "tests/service/log_lines.h"

namespace vantrel::soak {

void LineCounts::Count(std::string_view line) {
  // A whole line: the 20-byte time prefix ("YYYY-MM-DD hh:mm:ss "), then the message, which
  // ends with the line's only newline.
  const bool whole = line.size() > 21 && line[19] == ' ' && line.find('\n') == line.size() - 1;
  // A line that is not whole becomes an empty message, which fails the prefix test below and so
  // counts as malformed.
  const std::string_view message = whole ? line.substr(20) : std::string_view();
  // Every message starts with the address: "公网IP：<address>，".
  const std::string head = testing::kPublicIp + testing::kColon;
  const std::size_t comma = message.find(testing::kComma);
  if (!message.starts_with(head) || comma == std::string_view::npos) {
    ++malformed;
    return;
  }
  // The address is taken as found, not checked. The full message is then rebuilt from it and
  // compared, so extra or missing text anywhere makes the line malformed.
  const std::string ip(message.substr(head.size(), comma - head.size()));
  if (message == testing::Unchanged(ip)) {
    ++unchanged;
    return;
  }
  for (const DomainConfig& record : records_) {
    if (message == testing::Refreshed(ip, record.Prefix, record.Domain)) {
      ++refreshed;
      return;
    }
    if (message == testing::Failed(ip, record.Prefix, record.Domain)) {
      ++failed;
      return;
    }
  }
  ++malformed;
}

void DurationHistogram::Add(std::chrono::steady_clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  // The cast drops fractions, so 1.9 ms lands in bucket 1. The clamp keeps the index inside the
  // array: 2,500 ms lands in bucket 1999, which holds everything longer too.
  ++buckets_[static_cast<std::size_t>(std::clamp<long long>(ms, 0, kBuckets - 1))];
}

long long DurationHistogram::Quantile(double fraction) const {
  long long total = 0;
  for (const auto& bucket : buckets_) total += bucket.load();
  long long seen = 0;
  for (long long i = 0; i < kBuckets; ++i) {
    seen += buckets_[static_cast<std::size_t>(i)].load();
    // With 10 runs and a fraction of 0.9, this returns the first bucket at which 9 runs have been
    // seen. A fraction of 1.0 gives the last filled bucket, and with no runs at all 0 >= 0 holds
    // at once and gives 0.
    if (static_cast<double>(seen) >= fraction * static_cast<double>(total)) return i;
  }
  return kBuckets - 1;
}

void ErrorTally::Add(const Error& error) {
  if (error.ok()) return;
  std::lock_guard lock(mutex_);
  ++counts_[error.Message()];
}

std::string ErrorTally::Top(std::size_t limit) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<long long, std::string>> sorted;
  for (const auto& [text, count] : counts_) sorted.emplace_back(count, text);
  // Sorting through reverse iterators puts the highest count first; equal counts fall back to the
  // text, in descending order.
  std::sort(sorted.rbegin(), sorted.rend());
  std::string out;
  for (std::size_t i = 0; i < sorted.size() && i < limit; ++i) {
    out += "    " + std::to_string(sorted[i].first) + " x \"" + sorted[i].second + "\"\n";
  }
  return out.empty() ? "    none\n" : out;
}

namespace {

// The median VmRSS of the samples taken after more than `from` and at most `to` runs; when there
// is none, the last sample taken after at most `to` runs.
long long medianRss(const std::vector<std::pair<long long, long long>>& samples, long long from,
                    long long to) {
  std::vector<long long> window;
  long long fallback = -1;
  for (const auto& [runs, rss] : samples) {
    if (runs <= to) fallback = rss;
    if (runs > from && runs <= to) window.push_back(rss);
  }
  if (window.empty()) return fallback;
  std::sort(window.begin(), window.end());
  // For an even number of samples this is the upper of the two middle ones.
  return window[window.size() / 2];
}

}  // namespace

MemoryFigures MemoryOf(const Figures& figures, long long runs) {
  // For 10,000 runs a tenth is 1,000, so the windows are runs 4,001-5,000 and 9,001-10,000. The
  // minimum of 1 keeps the windows from being empty ranges below 10 runs.
  const long long tenth = std::max<long long>(runs / 10, 1);
  MemoryFigures memory;
  memory.first = figures.rss_samples.empty() ? -1 : figures.rss_samples.front().second;
  memory.mid = medianRss(figures.rss_samples, runs / 2 - tenth, runs / 2);
  memory.end = medianRss(figures.rss_samples, runs - tenth, runs);
  memory.growth = memory.mid > 0 ? 100.0 * static_cast<double>(memory.end - memory.mid) /
                                       static_cast<double>(memory.mid)
                                 : 0.0;
  return memory;
}

}  // namespace vantrel::soak
