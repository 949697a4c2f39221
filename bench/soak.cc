// soak: thousands of update runs at a millisecond period against hostile loopback fakes, with
// the real pieces of the program: RunSchedule starts every run through StartDetached; each run
// is built by RunWiring, as the program's are, with a real HttpClient for the real
// GetPublicNetworkIp and the real DNSPod client, and a Logger whose sink counts lines by kind
// instead of writing them.
//
// The echo and the record API (tests/fakes/fake_services.h, both in chaos mode) run in a child
// process, so that their threads and memory stay out of this process's figures. The echo's
// address changes now and then; both mix in garbage, 5xx answers, hangs and dropped
// connections, and the API also failing status codes and bodies too slow to finish.
//
// The schedule runs in segments; after each one the soak waits (bounded) until no run is in
// flight and samples the threads, open descriptors and resident memory. At the end it stops,
// waits for every run, tears the wiring down and, where LeakSanitizer is linked in, asks it for
// leaked allocations. A sanitizer runtime distorts the memory figures, so scripts/soak runs two
// builds of this program: `soak` without sanitizers judges memory, threads and descriptors;
// `soak_lsan`, with LeakSanitizer alone, judges leaks (and threads and descriptors again).
//
//   soak [--runs N] [--period-ms N] [--timeout-ms N] [--segment N] [--seed N]
//
// Exits 0 when everything held, 1 when a check failed, 2 on a bad command line, 3 when runs
// were still in flight after the bounded wait.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/process_figures.h"
#include "config/config.h"
#include "provider/dnspod/dnspod.h"
#include "provider/http/http_exchange.h"
#include "provider/http/public_ip.h"
#include "service/logger.h"
#include "service/run_wiring.h"
#include "service/schedule.h"
#include "service/task.h"
#include "service/update_run.h"
#include "tests/fakes/fake_services.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/counted_ticks.h"
#include "tests/testing/temp_dir.h"
#include "tests/testing/test_certificates.h"

// LeakSanitizer is there in an AddressSanitizer build and in soak_lsan, which links it alone.
#if defined(__SANITIZE_ADDRESS__) || defined(VANTREL_SOAK_LEAK_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#define VANTREL_SOAK_LEAK_CHECK 1
#endif

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kLoginToken[] = "10000,bench-token";

// The sanitizer runtimes (GCC 12's ASan and LSan, measured) keep a few KiB for every thread
// ever started, and runs keep starting new ones, so under a sanitizer resident memory grows with
// the runs for that alone: it is judged only in a build without one.
#if defined(VANTREL_SOAK_LEAK_CHECK) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryJudged = false;
#else
constexpr bool kMemoryJudged = true;
#endif

struct Args {
  long long runs = 10'000;
  long long period_ms = 3;
  long long timeout_ms = 200;
  long long segment = 100;
  long long seed = 1;
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "soak: " << problem
            << "\nusage: soak [--runs N] [--period-ms N] [--timeout-ms N] [--segment N]"
               " [--seed N]\n";
  std::exit(2);
}

Args parseArgs(int argc, char** argv) {
  Args args;
  const std::map<std::string_view, long long*> flags = {
      {"--runs", &args.runs},
      {"--period-ms", &args.period_ms},
      {"--timeout-ms", &args.timeout_ms},
      {"--segment", &args.segment},
      {"--seed", &args.seed},
  };
  for (int i = 1; i < argc; i += 2) {
    const auto flag = flags.find(argv[i]);
    if (flag == flags.end()) usage(std::string("unknown option ") + argv[i]);
    if (i + 1 >= argc) usage(std::string("missing value after ") + argv[i]);
    const std::string_view text = argv[i + 1];
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), *flag->second);
    if (error != std::errc() || end != text.data() + text.size() || *flag->second <= 0) {
      usage(std::string("not a positive number: ") + argv[i + 1]);
    }
  }
  return args;
}

// ---- the fakes, in a child process ----

struct FakeChild {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
  std::string echo_url;
  std::string api_base;
};

// One line from `fd`, waiting at most `timeout`; nothing on timeout or end of input.
std::optional<std::string> readLine(int fd, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string line;
  char c;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

bool writeLine(int fd, std::string line) {
  line.push_back('\n');
  return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

// Forks the fakes. Called while this process has one thread, so the child may start its own.
FakeChild startFakes(std::uint32_t seed) {
  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    std::perror("soak: pipe");
    std::exit(1);
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("soak: fork");
    std::exit(1);
  }
  if (pid == 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    int status = 0;
    try {
      fakes::FakeServices services(fakes::FakeServicesOptions{
          .login_token = kLoginToken,
          .echo_mode = fakes::EchoMode::kChaos,
          .api_mode = fakes::ApiMode::kChaos,
          .seed = seed,
      });
      writeLine(from_child[1], "ready " + services.EchoUrl() + " " + services.ApiBase());
      fakes::ServeControl(services, to_child[0], from_child[1]);
    } catch (const std::exception& e) {
      writeLine(from_child[1], std::string("error ") + e.what());
      status = 1;
    }
    // Skips the leak check at exit: the child's figures are not the soak's subject.
    ::_exit(status);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  FakeChild child{pid, to_child[1], from_child[0], {}, {}};
  const std::optional<std::string> ready = readLine(child.from_child, milliseconds(10'000));
  std::istringstream words(ready.value_or(""));
  std::string word;
  words >> word >> child.echo_url >> child.api_base;
  if (word != "ready" || child.api_base.empty()) {
    std::cerr << "soak: the fakes did not start: " << ready.value_or("(no answer)") << "\n";
    ::kill(pid, SIGKILL);
    std::exit(1);
  }
  return child;
}

std::map<std::string, long long> fakeStats(const FakeChild& child) {
  std::map<std::string, long long> stats;
  if (!writeLine(child.to_child, "stats")) return stats;
  std::istringstream pairs(readLine(child.from_child, milliseconds(10'000)).value_or(""));
  std::string pair;
  while (pairs >> pair) {
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos)
      stats[pair.substr(0, equals)] = std::stoll(pair.substr(equals + 1));
  }
  return stats;
}

void stopFakes(FakeChild& child) {
  writeLine(child.to_child, "quit");
  ::close(child.to_child);
  ::close(child.from_child);
  // The fakes end their hanging connections within a poll slice; give them a few seconds.
  for (int i = 0; i < 500; ++i) {
    if (::waitpid(child.pid, nullptr, WNOHANG) == child.pid) return;
    std::this_thread::sleep_for(milliseconds(10));
  }
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
}

// ---- counting ----

// The logger's sink: classifies every line by its message.
struct LineCounts {
  std::atomic<long long> unchanged{0};
  std::atomic<long long> refreshed{0};
  std::atomic<long long> failed{0};
  std::atomic<long long> malformed{0};

  void Count(std::string_view line) {
    // A whole line: the 20-byte time prefix, the message, and one newline at the very end.
    const bool whole = line.size() > 21 && line[19] == ' ' && line.find('\n') == line.size() - 1;
    if (whole && line.ends_with("，没有变化\n")) {
      ++unchanged;
    } else if (whole && line.ends_with("，刷新成功\n")) {
      ++refreshed;
    } else if (whole && line.ends_with("，刷新失败\n")) {
      ++failed;
    } else {
      ++malformed;
    }
  }
};

long long procNumber(std::string_view name) { return bench::ProcStatusNumber(name).value_or(-1); }

// How long runs took, in 1 ms buckets up to 2 s.
class DurationHistogram {
 public:
  void Add(Clock::duration d) {
    const auto ms = std::chrono::duration_cast<milliseconds>(d).count();
    ++buckets_[static_cast<std::size_t>(std::clamp<long long>(ms, 0, kBuckets - 1))];
  }
  // The bucket (in ms) below which `fraction` of the runs fall.
  long long Quantile(double fraction) const {
    long long total = 0;
    for (const auto& bucket : buckets_) total += bucket.load();
    long long seen = 0;
    for (long long i = 0; i < kBuckets; ++i) {
      seen += buckets_[static_cast<std::size_t>(i)].load();
      if (static_cast<double>(seen) >= fraction * static_cast<double>(total)) return i;
    }
    return kBuckets - 1;
  }

 private:
  static constexpr long long kBuckets = 2000;
  std::array<std::atomic<long long>, kBuckets> buckets_{};
};

// Failure texts and how often each came, for the report.
class ErrorTally {
 public:
  void Add(const Error& error) {
    if (error.ok()) return;
    std::lock_guard lock(mutex_);
    ++counts_[error.Message()];
  }
  // "count x text" lines for the most frequent texts, most frequent first.
  std::string Top(std::size_t limit) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<long long, std::string>> sorted;
    for (const auto& [text, count] : counts_) sorted.emplace_back(count, text);
    std::sort(sorted.rbegin(), sorted.rend());
    std::string out;
    for (std::size_t i = 0; i < sorted.size() && i < limit; ++i) {
      out += "    " + std::to_string(sorted[i].first) + " x \"" + sorted[i].second + "\"\n";
    }
    return out.empty() ? "    none\n" : out;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, long long> counts_;
};

// Polls `done` every millisecond until it holds or `limit` has passed.
bool waitFor(const std::function<bool()>& done, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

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
  return window[window.size() / 2];
}

std::string mib(long long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

// ---- leak check ----

struct LeakFigure {
  bool measured = false;
  long long allocations = 0;
  long long bytes = 0;
  std::string note;
  std::string report;  // LeakSanitizer's report when it found real leaks
};

#ifdef VANTREL_SOAK_LEAK_CHECK

constexpr bool kLeaksMeasurable = true;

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

LeakFigure checkLeaks() {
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

LeakFigure checkLeaks() {
  LeakFigure figure;
  figure.note = "not measured in this build, which has no LeakSanitizer (soak_lsan has it)";
  return figure;
}

constexpr bool kLeaksMeasurable = false;

#endif

// ---- the steps of the soak ----

// Everything the soak counts and samples: filled in by soakRuns, read by the report and the
// verdict. Runs update the atomic counters and the tallies from their own threads.
struct Figures {
  std::atomic<long long> started{0}, finished{0}, not_started{0}, lookup_failures{0};
  // What the runs said they did (RunOutcome): runs by kind, and the record lines they logged.
  std::atomic<long long> unchanged_runs{0}, tried_runs{0}, overtaken_runs{0};
  std::atomic<long long> tried_lines{0}, overtaken_lines{0};
  std::atomic<int> in_flight{0}, peak_in_flight{0};
  LineCounts lines;
  DurationHistogram durations;
  ErrorTally lookup_errors;
  ErrorTally post_errors;

  long long baseline_threads = 0;
  long long rss_start = 0, hwm_end = 0;
  std::vector<std::pair<long long, long long>> rss_samples;  // (runs so far, VmRSS)
  long long fds_start = 0, fds_mid = 0, fds_end = 0;
  long long mid_runs = 0;
  long long segments = 0, threads_min = -1, threads_max = -1, threads_off = 0;
};

// Loopback exchanges never use a proxy; should that rule ever break, they lead nowhere.
void pointProxiesAt(const testing::ClosedLoopbackPort& closed_port) {
  for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"}) {
    ::setenv(name, closed_port.Url("").c_str(), 1);
  }
}

void printSetting(const Args& args, const FakeChild& fakes) {
  std::cout << "vantrel soak: " << args.runs << " runs, one every " << args.period_ms
            << " ms, started by RunSchedule through StartDetached\n"
            << "HTTP exchange timeout " << args.timeout_ms
            << " ms (shortened from 10 s so that hung exchanges end quickly)\n"
            << "fakes (loopback TLS, child process, chaos mode, seed " << args.seed << "): echo "
            << fakes.echo_url << ", record API " << fakes.api_base << "\n"
            << "records: home.example.com, www.example.org\n"
            << std::flush;
}

// After a segment, with no run in flight: threads, resident memory and (once, halfway) the
// open descriptors.
void sampleBetweenSegments(const Args& args, long long done, Figures& figures) {
  // A run's thread may still be on its way out after its last statement. One finished run's
  // thread stays, waiting for the next run (service/task.h): it is not counted.
  const auto between_runs = [] { return procNumber("Threads") - 1; };
  waitFor([&] { return between_runs() == figures.baseline_threads; }, milliseconds(2'000));
  const long long threads = between_runs();
  ++figures.segments;
  figures.threads_min = figures.threads_min < 0 ? threads : std::min(figures.threads_min, threads);
  figures.threads_max = std::max(figures.threads_max, threads);
  if (threads != figures.baseline_threads) ++figures.threads_off;
  figures.rss_samples.emplace_back(done, procNumber("VmRSS"));
  if (figures.mid_runs == 0 && done >= args.runs / 2) {
    figures.mid_runs = done;
    figures.fds_mid = bench::OpenFileDescriptors().value_or(-1);
  }
}

// The runs themselves, in segments, with the real pieces wired as the program wires them.
// Returns once every run has ended; exits the process (status 3) when runs never end.
void soakRuns(const Args& args, const FakeChild& fakes, const std::string& ca_file,
              const Config& config, Figures& figures) {
  const long long records = static_cast<long long>(config.DomainList.size());
  HttpSettings settings;
  settings.timeout = milliseconds(args.timeout_ms);
  settings.ca_file = ca_file;
  HttpClient client(std::move(settings));
  Logger logger([&figures](std::string_view line) { figures.lines.Count(line); },
                [] { return std::chrono::system_clock::now(); });
  LastPublicNetworkIp last_public_network_ip;
  RunOrder run_order;
  RecordApiPause record_api_pause;
  RunWiring wiring(RunParts{
      .login_token = kLoginToken,
      .client = &client,
      .echo_url = fakes.echo_url,
      .record_api_base = fakes.api_base,
      .last_public_network_ip = &last_public_network_ip,
      .run_order = &run_order,
      .logger = &logger,
      .record_api_pause = &record_api_pause,
      .saw_lookup =
          [&figures](const Error& error) {
            if (!error.ok()) ++figures.lookup_failures;
            figures.lookup_errors.Add(error);
          },
      .saw_post = [&figures](const Error& error) { figures.post_errors.Add(error); },
  });

  const auto start_run = [&] {
    ++figures.started;
    const int now = ++figures.in_flight;
    int peak = figures.peak_in_flight.load();
    while (now > peak && !figures.peak_in_flight.compare_exchange_weak(peak, now)) {
    }
    const bool ok = StartDetached([&] {
      const Clock::time_point run_began = Clock::now();
      const RunOutcome outcome = wiring.Run(config);
      const auto lines = static_cast<long long>(outcome.records);
      switch (outcome.kind) {
        case RunOutcome::Kind::kLookupFailed:
          break;
        case RunOutcome::Kind::kUnchanged:
          ++figures.unchanged_runs;
          break;
        case RunOutcome::Kind::kRecordsTried:
          ++figures.tried_runs;
          figures.tried_lines += lines;
          break;
        case RunOutcome::Kind::kOvertaken:
          // Overtaken before some record: it logged the records before that one only.
          ++figures.overtaken_runs;
          figures.overtaken_lines += lines;
          break;
      }
      figures.durations.Add(Clock::now() - run_began);
      ++figures.finished;
      // The run's last touch of anything this scope owns.
      figures.in_flight.fetch_sub(1, std::memory_order_release);
    });
    if (!ok) {
      ++figures.not_started;
      --figures.in_flight;
    }
  };

  figures.rss_start = procNumber("VmRSS");
  figures.fds_start = bench::OpenFileDescriptors().value_or(-1);
  // A run makes at most 1 + 2 * records exchanges, each ending within the timeout.
  const milliseconds quiet_limit(
      std::max<long long>(10'000, 4 * args.timeout_ms * (1 + 2 * records)));
  long long done = 0;
  while (done < args.runs) {
    const long long batch = std::min(args.segment, args.runs - done);
    Ticker ticker(milliseconds(args.period_ms));
    RunSchedule(start_run, testing::TicksOf(ticker, batch - 1));
    done += batch;
    if (!waitFor([&] { return figures.in_flight.load(std::memory_order_acquire) == 0; },
                 quiet_limit)) {
      std::cout << "runs still in flight " << quiet_limit.count() << " ms after the schedule "
                << "stopped: " << figures.in_flight.load() << " (after " << done << " runs)\n"
                << "RESULT: FAIL (runs that never end)\n"
                << std::flush;
      // Those runs still use this scope's objects: no orderly teardown is possible.
      ::kill(fakes.pid, SIGKILL);
      ::_exit(3);
    }
    sampleBetweenSegments(args, done, figures);
  }
  figures.hwm_end = procNumber("VmHWM");
  figures.fds_end = bench::OpenFileDescriptors().value_or(-1);
}

// Resident memory in the middle and at the end of the soak, and the growth between them.
struct MemoryFigures {
  long long first = -1, mid = -1, end = -1;
  double growth = 0.0;  // percent
};

MemoryFigures memoryFigures(const Args& args, const Figures& figures) {
  // Middle and end are medians over the last tenth of the runs before them, so that one
  // sample taken just after a burst of overlapping runs does not decide.
  const long long tenth = std::max<long long>(args.runs / 10, 1);
  MemoryFigures memory;
  memory.first = figures.rss_samples.empty() ? -1 : figures.rss_samples.front().second;
  memory.mid = medianRss(figures.rss_samples, args.runs / 2 - tenth, args.runs / 2);
  memory.end = medianRss(figures.rss_samples, args.runs - tenth, args.runs);
  memory.growth = memory.mid > 0 ? 100.0 * static_cast<double>(memory.end - memory.mid) /
                                       static_cast<double>(memory.mid)
                                 : 0.0;
  return memory;
}

// Runs, log lines, the fakes' own counts, run durations, errors, threads and descriptors.
void printRunFigures(const Figures& figures, const std::map<std::string, long long>& fake) {
  const auto stat = [&fake](const char* key) {
    const auto found = fake.find(key);
    return found == fake.end() ? -1 : found->second;
  };
  const Figures& f = figures;
  std::cout << "runs: started " << f.started << ", finished " << f.finished
            << ", not started (no thread) " << f.not_started << "; at most " << f.peak_in_flight
            << " in flight at once\n"
            << "runs by outcome: no address " << f.lookup_failures << ", unchanged "
            << f.unchanged_runs << ", went to the records " << f.tried_runs
            << ", overtaken by a later run " << f.overtaken_runs << "\n"
            << "log lines: unchanged " << f.lines.unchanged << ", refreshed " << f.lines.refreshed
            << ", failed " << f.lines.failed << ", malformed " << f.lines.malformed << "\n"
            << "fake echo: " << stat("echo") << " requests on " << stat("echo_connections")
            << " connections, address changed " << stat("echo_changes")
            << " times; faults: garbage " << stat("echo_garbage") << ", 5xx " << stat("echo_5xx")
            << ", hang " << stat("echo_hangs") << ", dropped " << stat("echo_drops") << "\n"
            << "fake record API: " << stat("api_connections") << " connections, Record.List "
            << stat("list") << ", Record.Ddns " << stat("ddns") << " (" << stat("ddns_applied")
            << " changed a record); faults: 5xx " << stat("api_5xx") << ", failing status "
            << stat("api_bad_status") << ", garbage " << stat("api_garbage") << ", hang "
            << stat("api_hangs") << ", dropped " << stat("api_drops") << ", too slow "
            << stat("api_slow") << "\n"
            << "run duration: median " << f.durations.Quantile(0.5) << " ms, 90% within "
            << f.durations.Quantile(0.9) << " ms, 99% within " << f.durations.Quantile(0.99)
            << " ms, longest " << f.durations.Quantile(1.0) << " ms\n"
            << "most frequent address lookup errors:\n"
            << f.lookup_errors.Top(5) << "most frequent record API exchange errors:\n"
            << f.post_errors.Top(5)
            << "threads between runs (a run thread waiting for the next not counted): baseline "
            << f.baseline_threads << "; sampled after each of " << f.segments
            << " segments with no run in flight: min " << f.threads_min << ", max " << f.threads_max
            << " (" << f.threads_off << " samples off the baseline)\n"
            << "open descriptors: start " << f.fds_start << ", middle " << f.fds_mid << ", end "
            << f.fds_end << "\n";
}

// Resident memory, leaks, CPU time and the time the whole soak took.
void printResourceFigures(const Args& args, const Figures& figures, const MemoryFigures& memory,
                          const LeakFigure& leaks, Clock::time_point began) {
  const long long tenth = std::max<long long>(args.runs / 10, 1);
  char growth_text[32];
  std::snprintf(growth_text, sizeof growth_text, "%+.1f%%", memory.growth);
  std::cout << "resident memory (VmRSS): start " << mib(figures.rss_start) << ", after "
            << (figures.rss_samples.empty() ? 0 : figures.rss_samples.front().first) << " runs "
            << mib(memory.first) << ", middle " << mib(memory.mid) << ", end " << mib(memory.end)
            << " (" << growth_text
            << "; middle and end are medians of the samples taken after runs "
            << args.runs / 2 - tenth + 1 << "-" << args.runs / 2 << " and " << args.runs - tenth + 1
            << "-" << args.runs << "); peak (VmHWM) " << mib(figures.hwm_end) << "\n";
  if (!kMemoryJudged) {
    std::cout << "  (not judged here: the sanitizer runtime keeps a few KiB for every thread ever "
                 "started, and runs keep starting new ones; the soak built without sanitizers "
                 "judges it)\n";
  }
  if (leaks.measured) {
    std::cout << "leaked allocations: " << leaks.allocations << " (" << leaks.bytes << " bytes; "
              << leaks.note << ")\n";
  } else {
    std::cout << "leaked allocations: " << leaks.note << "\n";
  }
  if (!leaks.report.empty()) std::cout << "---- LeakSanitizer report ----\n" << leaks.report;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  char cpu_text[128];
  std::snprintf(cpu_text, sizeof cpu_text, "CPU time (this process): user %.1f s, system %.1f s\n",
                seconds(usage.ru_utime), seconds(usage.ru_stime));
  std::cout << cpu_text << "elapsed: "
            << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count()
            << " s\n";
}

// What did not hold; empty when everything did.
std::vector<std::string> verdict(const Args& args, const Figures& figures, long long records,
                                 const MemoryFigures& memory, const LeakFigure& leaks) {
  std::vector<std::string> failures;
  const LineCounts& lines = figures.lines;
  const long long record_lines = lines.refreshed + lines.failed;
  if (figures.started != args.runs || figures.finished != figures.started) {
    failures.push_back("runs lost");
  }
  if (figures.not_started > 0) failures.push_back("runs not started");
  if (lines.malformed > 0) failures.push_back("malformed log lines");
  // Every run is of one kind; each line is one the runs say they logged, and a run that went
  // to the records logged one line per record.
  if (figures.lookup_failures + figures.unchanged_runs + figures.tried_runs +
              figures.overtaken_runs !=
          figures.finished ||
      lines.unchanged != figures.unchanged_runs ||
      record_lines != figures.tried_lines + figures.overtaken_lines ||
      figures.tried_lines != figures.tried_runs * records) {
    failures.push_back("log lines do not add up to the runs");
  }
  if (figures.threads_off > 0) failures.push_back("threads did not return to the baseline");
  if (kMemoryJudged && (memory.mid <= 0 || memory.growth > 20.0)) {
    failures.push_back("resident memory grew");
  }
  if (figures.fds_end > figures.fds_mid + 16) failures.push_back("open descriptors grew");
  if (kLeaksMeasurable && !leaks.measured) failures.push_back("leaks not measured");
  if (leaks.allocations > 0) failures.push_back("leaked allocations");
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  const Args args = parseArgs(argc, argv);
  const Clock::time_point began = Clock::now();

  const testing::ClosedLoopbackPort closed_port;
  pointProxiesAt(closed_port);
  // Made before the fork: the child's servers present a certificate of this CA.
  const std::string ca_file = testing::TestCaFile();
  FakeChild fakes = startFakes(static_cast<std::uint32_t>(args.seed));
  InitHttp();
  printSetting(args, fakes);

  Config config;
  config.LoginToken = kLoginToken;
  config.DomainList = {{"example.com", "home"}, {"example.org", "www"}};
  const long long records = static_cast<long long>(config.DomainList.size());
  Figures figures;
  figures.baseline_threads = procNumber("Threads");
  soakRuns(args, fakes, ca_file, config, figures);

  const std::map<std::string, long long> fake = fakeStats(fakes);
  stopFakes(fakes);
  const LeakFigure leaks = checkLeaks();
  const MemoryFigures memory = memoryFigures(args, figures);
  printRunFigures(figures, fake);
  printResourceFigures(args, figures, memory, leaks, began);

  const std::vector<std::string> failures = verdict(args, figures, records, memory, leaks);
  if (failures.empty()) {
    std::cout << "RESULT: PASS\n";
    return 0;
  }
  std::cout << "RESULT: FAIL (";
  for (std::size_t i = 0; i < failures.size(); ++i) std::cout << (i ? ", " : "") << failures[i];
  std::cout << ")\n";
  return 1;
}
