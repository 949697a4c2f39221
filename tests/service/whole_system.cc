#include "tests/service/whole_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

#include "service/schedule.h"
#include "service/task.h"
#include "tests/service/log_lines.h"
#include "tests/testing/counted_ticks.h"
#include "tests/testing/test_certificates.h"

namespace vantrel::testing {
namespace {

using namespace std::chrono_literals;

// 2024-02-03 04:05:06 in the local time zone, whatever it is, so that the prefix is known.
std::chrono::system_clock::time_point fixedTime() {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace

std::string UnchangedLine(const std::string& ip) { return kLinePrefix + Unchanged(ip); }

std::string RefreshedLine(const std::string& ip, const std::string& prefix,
                          const std::string& domain) {
  return kLinePrefix + Refreshed(ip, prefix, domain);
}

std::string FailedLine(const std::string& ip, const std::string& prefix,
                       const std::string& domain) {
  return kLinePrefix + Failed(ip, prefix, domain);
}

WholeSystem::WholeSystem()
    : logger_([this](std::string_view line) { capture(line); },
              [time = fixedTime()] { return time; }) {
  UseTimeout(5s);
  echo_.SetHandler([this](const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    return echo_reply_;
  });
}

WholeSystem::~WholeSystem() {
  if (!waitForRuns(RunsStarted(), 60s)) {
    // A run still holds references into this object: stopping here beats freeing them.
    std::fprintf(stderr, "whole-system test: a run did not finish within 60 s\n");
    std::abort();
  }
}

void WholeSystem::SetAddress(const std::string& ip) {
  SetEchoReply(ScriptedReply::Text(200, ip + "\n"));
}

void WholeSystem::SetEchoReply(ScriptedReply reply) {
  {
    std::lock_guard lock(mutex_);
    echo_reply_ = std::move(reply);
    if (!std::exchange(echo_unreachable_, false)) return;
  }
  rewire();
}

void WholeSystem::SetEchoUnreachable() {
  {
    std::lock_guard lock(mutex_);
    echo_unreachable_ = true;
  }
  rewire();
}

void WholeSystem::UseTimeout(std::chrono::milliseconds timeout) {
  updater_.reset();
  HttpSettings settings;
  settings.timeout = timeout;
  settings.ca_file = TestCaFile();
  client_.emplace(std::move(settings));
  rewire();
}

void WholeSystem::UseLogin(std::string login) {
  login_ = std::move(login);
  rewire();
}

void WholeSystem::Restart() {
  updater_.reset();
  state_ = std::make_unique<SharedRunState>();
}

Config& WholeSystem::config() {
  updater_.reset();
  return config_;
}

void WholeSystem::rewire() { updater_.reset(); }

Updater& WholeSystem::updater() {
  if (updater_) return *updater_;
  bool unreachable;
  {
    std::lock_guard lock(mutex_);
    unreachable = echo_unreachable_;
  }
  Config config = config_;
  config.LoginToken = login_;
  const Endpoints endpoints{
      .public_ip_echo_url = unreachable ? closed_.Url("/ip", "https") : echo_.Url("/ip"),
      .record_api_base = api_.Base(),
  };
  return updater_.emplace(std::move(config), *client_, logger_, endpoints, *state_);
}

void WholeSystem::capture(std::string_view line) {
  if (writers_.fetch_add(1) != 0) overlapped_.store(true);
  std::chrono::milliseconds pause;
  {
    std::lock_guard lock(log_mutex_);
    pause = write_time_;
  }
  std::this_thread::sleep_for(pause);
  {
    std::lock_guard lock(log_mutex_);
    writes_.emplace_back(line);
  }
  writers_.fetch_sub(1);
}

std::string WholeSystem::Log() const {
  std::string log;
  for (const std::string& write : Writes()) log += write;
  return log;
}

std::vector<std::string> WholeSystem::Writes() const {
  std::lock_guard lock(log_mutex_);
  return writes_;
}

void WholeSystem::SetLogWriteTime(std::chrono::milliseconds time) {
  std::lock_guard lock(log_mutex_);
  write_time_ = time;
}

std::size_t WholeSystem::RunsStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool WholeSystem::waitForRuns(std::size_t finished, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  return run_finished_.wait_for(lock, timeout, [&] { return finished_ >= finished; });
}

void WholeSystem::startRun(std::function<void()> after) {
  {
    std::lock_guard lock(mutex_);
    ++started_;
  }
  Updater& run = updater();
  const bool started = StartDetached([this, &run, after = std::move(after)] {
    run.Run();
    if (after) after();
    // Notified under the lock: once the destructor sees the count, nothing here touches *this.
    std::lock_guard lock(mutex_);
    ++finished_;
    run_finished_.notify_all();
  });
  if (!started) {
    std::lock_guard lock(mutex_);
    --started_;
    ADD_FAILURE() << "no task could be started";
  }
}

std::vector<WholeSystem::RunOutcome> WholeSystem::ScheduleInTurn(
    const std::vector<std::function<void()>>& before_each) {
  if (before_each.empty()) return {};
  // Shared with the runs, so that a run that outlives a failed wait writes into live memory.
  auto runs = std::make_shared<std::vector<RunOutcome>>(before_each.size());
  std::size_t next = 0;
  const auto start = [&] {
    if (!waitForRuns(RunsStarted(), 30s)) ADD_FAILURE() << "run " << next - 1 << " went on";
    before_each[next]();
    const std::size_t write_mark = Writes().size();
    const std::size_t call_mark = api_.CallCount();
    startRun([this, runs, index = next, write_mark, call_mark] {
      const std::vector<std::string> writes = Writes();
      RunOutcome run{
          .lines = {writes.begin() + static_cast<std::ptrdiff_t>(write_mark), writes.end()},
          .calls = api_.CallNames(call_mark),
          .last_public_network_ip = LastPublicNetworkIp()};
      std::lock_guard lock(mutex_);
      (*runs)[index] = std::move(run);
    });
    ++next;
  };
  // Each start waits for the run before it, so the ticks need not wait.
  RunSchedule(start, ImmediateTicks(static_cast<long long>(before_each.size()) - 1));
  EXPECT_TRUE(waitForRuns(RunsStarted(), 30s)) << "the last run did not finish";
  std::lock_guard lock(mutex_);
  return *runs;
}

bool WholeSystem::ScheduleFreely(long long ticks, std::chrono::milliseconds period) {
  SteadyMonotonicClock clock;
  Ticker ticker(period, clock);
  RunSchedule([this] { startRun(nullptr); }, TicksOf(ticker, ticks));
  return waitForRuns(RunsStarted(), 30s);
}

}  // namespace vantrel::testing
