/*
 * Checks the messages a SystemdNotifier sends to the socket named by NOTIFY_SOCKET, by reading
 * them back from a socket the test owns. Each fixture test gets a fresh socket and notifier; calls
 * such as Ready, Watchdog and RunStatus each arrive as one message of assignments. The remaining
 * tests cover a receiver that does not read and values of the variable that leave the notifier
 * inactive.
 */
#include "service/systemd_notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>

#include "tests/testing/notify_socket.h"

namespace vantrel {
namespace {

using ::testing::MatchesRegex;

// NOTIFY_SOCKET names a socket of the test's own when the notifier is made.
class NotifierTest : public ::testing::Test {
 protected:
  // The notifier is an optional so that it can be made here, after the variable is set; a plain
  // member would be built before this body runs.
  NotifierTest() {
    setenv("NOTIFY_SOCKET", socket_.path().c_str(), 1);
    notifier_.emplace(std::chrono::seconds(30));
  }

  // Declared before the notifier, so it is destroyed after it.
  testing::NotifySocket socket_;
  std::optional<SystemdNotifier> notifier_;
};

TEST_F(NotifierTest, SendsReadinessPingsAndStatus) {
  ASSERT_TRUE(notifier_->Active());
  notifier_->Ready();
  // Readiness carries a first watchdog ping in the same message.
  EXPECT_EQ(socket_.Receive(), "READY=1\nWATCHDOG=1");
  notifier_->Watchdog();
  EXPECT_EQ(socket_.Receive(), "WATCHDOG=1");
  notifier_->RunStatus({RunOutcome::Kind::kRecordsTried, "203.0.113.7", 2, 0});
  // The time comes from the real clock, so only its shape can be checked.
  EXPECT_THAT(socket_.Receive(),
              MatchesRegex("STATUS=203\\.0\\.113\\.7 applied to 2 of 2 records at "
                           "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  // The address comes from the RunStatus call before: the notifier keeps it between calls.
  notifier_->RunStatus({RunOutcome::Kind::kLookupFailed, "", 0, 0});
  EXPECT_THAT(socket_.Receive(), MatchesRegex("STATUS=address lookup failed at .*; last applied "
                                              "203\\.0\\.113\\.7 at .*"));
}

// A reply's code reaches the status line: it can neither add an assignment of its own nor make
// the message too long to send.
TEST_F(NotifierTest, StatusFromARefusalIsOneShortAssignment) {
  RunOutcome refused{RunOutcome::Kind::kRecordsTried, "203.0.113.7", 1, 1};
  refused.refusal = RunOutcome::Refusal{
      "AuthFailure.X\nWATCHDOG=trigger\nSTATUS=all records up to date", "", 1, "Tencent Cloud"};
  notifier_->RunStatus(refused);
  EXPECT_THAT(socket_.Receive(),
              MatchesRegex("STATUS=Tencent Cloud refused the login \\(AuthFailure\\.XWATCHDOG="
                           "triggerSTATUS=all records up to date\\); record calls paused for 1 "
                           "run, until about [0-9:]{8}"));

  // A code of over a million characters must still give a message that arrives, with its closing
  // words whole.
  refused.refusal->code = "AuthFailure." + std::string(1 << 20, 'X');
  notifier_->RunStatus(refused);
  const std::string status = socket_.Receive();
  EXPECT_THAT(status, MatchesRegex("STATUS=Tencent Cloud refused the login \\(AuthFailure\\.X+\\); "
                                   "record calls paused for 1 run, until about [0-9:]{8}"));
  EXPECT_LE(status.size(), std::string("STATUS=").size() + kMaxStatusText);
}

// A service manager that does not read: its socket's queue is full. The schedule that pings must
// not wait for it; the message is dropped.
TEST_F(NotifierTest, NeverWaitsForAFullSocket) {
  // Non-blocking, so that sendto fails once the queue is full instead of hanging the test. That
  // failure ends the loop below.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, which leaves a zero byte after the path in the zeroed address.
  ASSERT_LT(socket_.path().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_.path().data(), socket_.path().size());
  int sent = 0;
  while (sent < 100000 && sendto(fd, "X=1", 3, 0, reinterpret_cast<const sockaddr*>(&address),
                                 sizeof address) == 3) {
    ++sent;
  }
  close(fd);
  ASSERT_LT(sent, 100000) << "the socket's queue never filled";
  // Runs on another thread so that a call that blocks shows as a timeout.
  std::future<void> ping = std::async(std::launch::async, [this] {
    notifier_->Watchdog();
    notifier_->RunStatus({RunOutcome::Kind::kUnchanged, "203.0.113.7", 0, 0});
  });
  EXPECT_EQ(ping.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  for (int i = 0; i < sent; ++i) ASSERT_EQ(socket_.Receive(), "X=1");
  // Only the filler was queued, so both messages were dropped, not delayed.
  EXPECT_EQ(socket_.Receive(std::chrono::milliseconds(200)), "(none)");
}

TEST_F(NotifierTest, NothingConfiguredIsReadyWithAStatus) {
  notifier_->NothingConfigured();
  EXPECT_EQ(socket_.Receive(), "READY=1\nSTATUS=nothing configured: no login or no records");
}

// Only an absolute path or an abstract name that fits a socket address is a notification socket.
TEST(NotifierSocketTest, ActiveOnlyWithAUsableNotifySocket) {
  const struct {
    const char* value;  // null: unset
    bool active;
  } cases[] = {
      {nullptr, false},    {"", false},  {"notify", false},
      {"/", false},        {"@", false}, {"/run/systemd/notify", true},
      {"@abstract", true},
  };
  // One character longer than sun_path, counting the slash.
  const std::string too_long = "/" + std::string(sizeof(sockaddr_un::sun_path), 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    // setenv needs a string, so the null row removes the variable instead.
    if (c.value == nullptr) {
      unsetenv("NOTIFY_SOCKET");
    } else {
      setenv("NOTIFY_SOCKET", c.value, 1);
    }
    EXPECT_EQ(SystemdNotifier(std::chrono::seconds(30)).Active(), c.active);
  }
  setenv("NOTIFY_SOCKET", too_long.c_str(), 1);
  EXPECT_FALSE(SystemdNotifier(std::chrono::seconds(30)).Active());
  // Keeps the last value from reaching tests that run later in this process.
  unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace vantrel
