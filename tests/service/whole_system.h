// The whole update job assembled from its real pieces, in-process, with the outside world
// replaced by loopback fakes: the real schedule starts real update runs as detached tasks, each
// made by the program's own Updater: it asks the echo service (an HTTPS fake) through the
// real HttpClient and GetPublicNetworkIp, and the real DNSPod client posts its forms through the
// same HttpClient to an HTTPS stand-in of the record API. The client trusts the tests' CA only. The
// real logger writes into a capture with a fixed clock, so every line is known byte for byte, and
// every single write is kept apart, so that a line written in pieces shows.
//
// Every run started here has finished before the object is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "provider/dnspod/dnspod.h"
#include "provider/http/http_exchange.h"
#include "service/logger.h"
#include "service/update_run.h"
#include "service/updater.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/fake_http_server.h"

namespace vantrel::testing {

// The login of the configured system; the part after the comma is the secret token.
inline constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";
inline constexpr char kToken[] = "6b5976c68aba5b14a0558b77c17c3932";

// The fixed time of every log line and its prefix as it must appear.
inline constexpr char kLinePrefix[] = "2024/02/03 04:05:06 ";

// Whole expected log lines, prefix included, spelled out byte by byte.
std::string UnchangedLine(const std::string& ip);
std::string RefreshedLine(const std::string& ip, const std::string& prefix,
                          const std::string& domain);
std::string FailedLine(const std::string& ip, const std::string& prefix, const std::string& domain);

class WholeSystem {
 public:
  // What one run did: the logger's writes during the run (each one whole line, when all is
  // well), the record API calls it made ("Record.List example.com"), and the remembered address
  // when it had ended.
  struct RunOutcome {
    std::vector<std::string> lines;
    std::vector<std::string> calls;
    std::string last_public_network_ip;
  };

  WholeSystem();
  // Waits for every run still in flight (bounded; aborts rather than free what a run uses).
  ~WholeSystem();
  WholeSystem(const WholeSystem&) = delete;
  WholeSystem& operator=(const WholeSystem&) = delete;

  FakeDnspodApi& api() { return api_; }
  // Only between runs; changes take effect from the next run on.
  Config& config();
  FakeHttpServer& echo() { return echo_; }

  // The echo service answers `ip` (with a newline, as such services do). Only between runs.
  void SetAddress(const std::string& ip);
  // The echo service answers every request with `reply`. Only between runs.
  void SetEchoReply(ScriptedReply reply);
  // The lookup goes to a loopback port where nothing listens. Only between runs.
  void SetEchoUnreachable();
  // Replaces the HTTP client with one whose exchanges end after `timeout`. Only between runs.
  void UseTimeout(std::chrono::milliseconds timeout);

  // Runs the real schedule, one run for each entry of `before_each` (the first at once, the
  // others on ticks that come at once), and returns what each run did. Each start waits until
  // the run before has finished, so that lines and calls belong to one run; `before_each[i]` is
  // called on the schedule's thread just before run i starts, to change the world between runs.
  std::vector<RunOutcome> ScheduleInTurn(const std::vector<std::function<void()>>& before_each);

  // Runs the real schedule for `ticks` ticks of a real Ticker with `period`, each start handing a
  // run to a new detached task at once, as the program does, so that slow runs overlap. Returns
  // once every run has finished; false when they did not finish in time.
  bool ScheduleFreely(long long ticks, std::chrono::milliseconds period);
  std::size_t RunsStarted() const;
  // Everything logged so far, and the same cut into the logger's single writes.
  std::string Log() const;
  std::vector<std::string> Writes() const;
  // Each write of the log takes this long, as on a slow pipe, so that writes of concurrent runs
  // would overlap unless the logger keeps them apart.
  void SetLogWriteTime(std::chrono::milliseconds time);
  // True when a write began while another was still going on.
  bool WritesOverlapped() const { return overlapped_.load(); }
  std::string LastPublicNetworkIp() const { return state_->last_public_network_ip.Get(); }
  // The record client posts `login` instead of the configured login. Only between runs.
  void UseLogin(std::string login);
  // What a restart of the program starts anew: the address memory, the order of runs and the
  // record API's pause. The outside world (the fakes) stays as it is. Only between runs.
  void Restart();

 private:
  // Starts one run as a detached task; `after` runs on the task once the run has ended.
  void startRun(std::function<void()> after);
  // The logger's sink.
  void capture(std::string_view line);
  bool waitForRuns(std::size_t finished, std::chrono::seconds timeout);
  // Has the next run build the updater anew, from the current client, echo address and login.
  void rewire();
  // The updater of the next run, built when the world has changed since the last one.
  Updater& updater();

  // Guards the echo's answer and the run counters.
  mutable std::mutex mutex_;
  std::condition_variable run_finished_;
  std::size_t started_ = 0;        // guarded by mutex_
  std::size_t finished_ = 0;       // guarded by mutex_
  ScriptedReply echo_reply_;       // guarded by mutex_
  bool echo_unreachable_ = false;  // guarded by mutex_

  FakeDnspodApi api_{kLogin};
  FakeHttpServer echo_{FakeHttpServer::Options{.tls = true}};
  ClosedLoopbackPort closed_;
  std::optional<HttpClient> client_;
  Config config_{.LoginToken = kLogin, .DomainList = {}};
  // What lives as long as the program's process.
  std::unique_ptr<SharedRunState> state_ = std::make_unique<SharedRunState>();
  std::string login_ = kLogin;
  // What the logger wrote, one element per write.
  mutable std::mutex log_mutex_;
  std::vector<std::string> writes_;          // guarded by log_mutex_
  std::chrono::milliseconds write_time_{0};  // guarded by log_mutex_
  std::atomic<int> writers_{0};
  std::atomic<bool> overlapped_{false};
  Logger logger_;
  std::optional<Updater> updater_;
};

}  // namespace vantrel::testing
