// soak: thousands of update runs at a millisecond period against hostile loopback fakes, with
// the real pieces of the program: RunSchedule starts every run through StartDetached; each run
// is made by an Updater (through bench/soak_wiring.h), as the program's are, with a real
// HttpClient for the real GetPublicNetworkIp and the real DNSPod client, and a Logger whose sink
// counts lines by kind instead of writing them.
//
// The echo and the record API (tests/fakes, both in chaos mode) are the fake_services program,
// run as a child process so that their threads and memory stay out of this process's figures.
// The echo's address changes now and then; both mix in garbage, 5xx answers, hangs and dropped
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
// Exits 0 when everything held, 1 when a check failed or the fakes did not start, 2 on a bad
// command line, 3 when runs were still in flight after the bounded wait.
//
// The figures are in bench/soak_figures.h, the report and verdict in bench/soak_report.h, the
// leak check in bench/soak_leaks.h and the options in bench/soak_options.h.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/process_figures.h"
#include "bench/soak_figures.h"
#include "bench/soak_leaks.h"
#include "bench/soak_options.h"
#include "bench/soak_report.h"
#include "bench/soak_wiring.h"
#include "config/config.h"
#include "provider/http/http_exchange.h"
#include "service/logger.h"
#include "service/schedule.h"
#include "service/task.h"
#include "service/update_run.h"
#include "tests/fakes/fake_services_process.h"
#include "tests/testing/counted_ticks.h"
#include "tests/testing/temp_dir.h"

namespace vantrel::soak {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kLoginToken[] = "10000,soak-token";

long long procNumber(std::string_view name) { return bench::ProcStatusNumber(name).value_or(-1); }

// Polls `done` every millisecond until it holds or `limit` has passed.
bool waitFor(const std::function<bool()>& done, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// The fakes program in chaos mode with the records of `config`; its CA goes to `ca_file`.
std::unique_ptr<fakes::FakeServicesProcess> startFakes(const Options& options, const Config& config,
                                                       const std::string& ca_file) {
  std::vector<std::string> args = {
      "--echo",   "chaos",
      "--api",    "chaos",
      "--token",  kLoginToken,
      "--ca-out", ca_file,
      "--seed",   std::to_string(static_cast<std::uint32_t>(options.seed))};
  for (const DomainConfig& record : config.DomainList) {
    args.insert(args.end(), {"--record", record.Domain + ":" + record.Prefix});
  }
  return std::make_unique<fakes::FakeServicesProcess>(VANTREL_FAKE_SERVICES_PROGRAM, args);
}

// Loopback exchanges never use a proxy; should that rule ever break, they lead nowhere.
void pointProxiesAt(std::uint16_t closed_port) {
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(closed_port);
  for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"}) {
    ::setenv(name, nowhere.c_str(), 1);
  }
}

// After a segment, with no run in flight: threads, resident memory and (once, halfway) the
// open descriptors.
void sampleBetweenSegments(const Options& options, long long done, Figures& figures) {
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
  if (figures.mid_runs == 0 && done >= options.runs / 2) {
    figures.mid_runs = done;
    figures.fds_mid = bench::OpenFileDescriptors().value_or(-1);
  }
}

// The runs themselves, in segments, with the real pieces wired as the program wires them.
// Returns once every run has ended; exits the process (status 3) when runs never end.
void soakRuns(const Options& options, fakes::FakeServicesProcess& fakes,
              const std::string& echo_url, const std::string& api_base, const std::string& ca_file,
              const Config& config, Figures& figures) {
  const long long records = static_cast<long long>(config.DomainList.size());
  HttpSettings settings;
  settings.timeout = milliseconds(options.timeout_ms);
  settings.ca_file = ca_file;
  HttpClient client(std::move(settings));
  Logger logger([&figures](std::string_view line) { figures.lines.Count(line); },
                [] { return std::chrono::system_clock::now(); });
  SoakWiring wiring(config, client, logger,
                    Endpoints{.public_ip_echo_url = echo_url, .record_api_base = api_base},
                    figures.exchanges);

  const auto start_run = [&] {
    ++figures.started;
    const int now = ++figures.in_flight;
    int peak = figures.peak_in_flight.load();
    while (now > peak && !figures.peak_in_flight.compare_exchange_weak(peak, now)) {
    }
    const bool ok = StartDetached([&] {
      const Clock::time_point run_began = Clock::now();
      const RunOutcome outcome = wiring.Run();
      const auto lines = static_cast<long long>(outcome.records);
      switch (outcome.kind) {
        case RunOutcome::Kind::kLookupFailed:
          ++figures.exchanges.lookup_failures;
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
      std::max<long long>(10'000, 4 * options.timeout_ms * (1 + 2 * records)));
  long long done = 0;
  while (done < options.runs) {
    const long long batch = std::min(options.segment, options.runs - done);
    SteadyMonotonicClock clock;
    Ticker ticker(milliseconds(options.period_ms), clock);
    RunSchedule(start_run, testing::TicksOf(ticker, batch - 1));
    done += batch;
    if (!waitFor([&] { return figures.in_flight.load(std::memory_order_acquire) == 0; },
                 quiet_limit)) {
      std::cout << "runs still in flight " << quiet_limit.count() << " ms after the schedule "
                << "stopped: " << figures.in_flight.load() << " (after " << done << " runs)\n"
                << "RESULT: FAIL (runs that never end)\n"
                << std::flush;
      // Those runs still use this scope's objects: no orderly teardown is possible.
      fakes.Kill();
      ::_exit(3);
    }
    sampleBetweenSegments(options, done, figures);
  }
  figures.hwm_end = procNumber("VmHWM");
  figures.fds_end = bench::OpenFileDescriptors().value_or(-1);
}

int soak(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const Clock::time_point began = Clock::now();

  Config config;
  config.LoginToken = kLoginToken;
  config.DomainList = {{"example.com", "home"}, {"example.org", "www"}};
  const testing::TempDir directory;
  const std::string ca_file = (directory.path() / "fakes-ca.pem").string();
  std::unique_ptr<fakes::FakeServicesProcess> fakes;
  try {
    fakes = startFakes(options, config, ca_file);
  } catch (const std::exception& e) {
    std::cerr << "soak: " << e.what() << "\n";
    return 1;
  }
  pointProxiesAt(fakes->closed_port());
  const std::string echo_url = "https://127.0.0.1:" + std::to_string(fakes->echo_port()) + "/";
  const std::string api_base = "https://127.0.0.1:" + std::to_string(fakes->api_port());
  InitHttp();
  PrintSetting(options, config, echo_url, api_base);

  const long long records = static_cast<long long>(config.DomainList.size());
  Figures figures(config.DomainList);
  figures.baseline_threads = procNumber("Threads");
  soakRuns(options, *fakes, echo_url, api_base, ca_file, config, figures);

  const std::map<std::string, long long> fake = fakes->Stats();
  fakes->Stop();
  const LeakFigure leaks = CheckLeaks();
  const MemoryFigures memory = MemoryOf(figures, options.runs);
  PrintRunFigures(figures, fake);
  PrintResourceFigures(options, figures, memory, leaks, began);

  const std::vector<std::string> failures = Verdict(options, figures, records, memory, leaks);
  if (failures.empty()) {
    std::cout << "RESULT: PASS\n";
    return 0;
  }
  std::cout << "RESULT: FAIL (";
  for (std::size_t i = 0; i < failures.size(); ++i) std::cout << (i ? ", " : "") << failures[i];
  std::cout << ")\n";
  return 1;
}

}  // namespace
}  // namespace vantrel::soak

int main(int argc, char** argv) { return vantrel::soak::soak(argc, argv); }
