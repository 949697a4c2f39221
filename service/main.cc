// vantrel: keeps DNSPod A and AAAA records pointed at this host's public IPv4 and IPv6 addresses.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"
#include "provider/http/http_exchange.h"
#include "service/address_watch.h"
#include "service/banner.h"
#include "service/fd_output.h"
#include "service/heartbeat.h"
#include "service/logger.h"
#include "service/process_safety.h"
#include "service/program_run.h"
#include "service/run_progress.h"
#include "service/schedule.h"
#include "service/service_presence.h"
#include "service/systemd_notifier.h"
#include "service/watchdog.h"

int main(int argc, char** argv) {
  using namespace vantrel;
  // First of all: the banner below may already meet a reader that has gone away.
  SetUpProcess();
  InitHttp();
  Welcome();
  const CommandLine command_line =
      ParseCommandLine(std::vector<std::string>(argv, argv + argc), RelativeFile("vantrel.ini"));
  if (command_line.exit_status) {
    (void)WriteAll(STDERR_FILENO, command_line.error_output);
    return *command_line.exit_status;
  }
  const Config config = GetIniConfig(command_line.config_path);
  SystemdNotifier notifier(std::chrono::duration_cast<std::chrono::seconds>(kRunPeriod));
  if (config.Empty()) {
    notifier.NothingConfigured();
    return 0;
  }
  // All live until the process ends: the schedule below never returns, and detached runs may
  // still use them while the process exits.
  SteadyMonotonicClock clock;
  RunProgress progress(clock, kRunPeriod);
  Logger logger(progress.TimedSink(StandardErrorSink), SystemTime);
  HttpClient http_client(BuiltInHttpSettings());
  SharedRunState run_state;
  // Under the packaged unit: the runtime directory through which `vantrelctl update` learns of
  // this service and asks it for a check (service/service_presence.h). Without its file the
  // service still runs; the command then only says nothing of it.
  const char* runtime_directory = std::getenv("RUNTIME_DIRECTORY");
  std::string check_request_file;
  if (runtime_directory != nullptr && runtime_directory[0] == '/') {
    (void)AnnounceServiceRecords(runtime_directory, config);
    check_request_file = CheckRequestFile(runtime_directory);
  }
  Updater updater(config, http_client, logger, BuiltInEndpoints(), run_state, &progress,
                  /*dry_run=*/false, &clock, check_request_file);
  Heartbeat heartbeat(http_client, clock, config.HeartbeatUrl, config.HeartbeatFailUrl);
  // On the schedule's own thread: the pings stop when the schedule or the runs do.
  Watchdog watchdog(
      progress, [&notifier] { notifier.Watchdog(); },
      WatchdogPingInterval(std::getenv("WATCHDOG_USEC"), kRunPeriod));
  notifier.Ready();
  watchdog.PingIfHealthy();
  // A change of an interface's address starts a run at once, besides the schedule's.
  StartAddressWatch(
      config, [&] { StartUpdateRun(updater, heartbeat, notifier); }, clock,
      [&logger](const std::string& line) { logger.Log(line); });
  // The grid starts at the first wait, which follows the first start at once.
  Ticker ticker(kRunPeriod, clock);
  RunSchedule([&] { StartUpdateRun(updater, heartbeat, notifier); }, watchdog.Ticks(ticker, clock));
}
