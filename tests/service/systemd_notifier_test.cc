#include "service/systemd_notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::MatchesRegex;

// A notification socket like systemd's: a datagram socket bound to a path, named by
// NOTIFY_SOCKET before the first notifier call of this process.
class NotifySocketTest : public ::testing::Test {
 protected:
  NotifySocketTest() {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir_.path() / "notify").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Every receive is bounded.
    const timeval timeout{.tv_sec = 5, .tv_usec = 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setenv("NOTIFY_SOCKET", path.c_str(), 1);
  }
  ~NotifySocketTest() override { close(fd_); }

  // The next message, or "(none)" when none came within the timeout.
  std::string Receive() {
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n < 0 ? "(none)" : std::string(buffer, n);
  }

  testing::TempDir dir_;
  int fd_ = -1;
};

TEST_F(NotifySocketTest, SendsReadinessPingsAndStatus) {
  ASSERT_TRUE(UnderSystemdNotify());
  NotifyReady();
  EXPECT_EQ(Receive(), "READY=1\nWATCHDOG=1");
  NotifyWatchdog();
  EXPECT_EQ(Receive(), "WATCHDOG=1");
  NotifyRunStatus({RunOutcome::Kind::kRecordsTried, "203.0.113.7", 2, 0});
  EXPECT_THAT(Receive(), MatchesRegex("STATUS=203\\.0\\.113\\.7 applied to 2 of 2 records at "
                                      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  NotifyRunStatus({RunOutcome::Kind::kLookupFailed, "", 0, 0});
  EXPECT_THAT(Receive(), MatchesRegex("STATUS=address lookup failed at .*; last applied "
                                      "203\\.0\\.113\\.7 at .*"));
}

TEST_F(NotifySocketTest, NothingConfiguredIsReadyWithAStatus) {
  NotifyNothingConfigured();
  EXPECT_EQ(Receive(), "READY=1\nSTATUS=nothing configured: no login or no records");
}

}  // namespace
}  // namespace vantrel
