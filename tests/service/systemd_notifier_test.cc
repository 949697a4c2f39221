#include "service/systemd_notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/testing/notify_socket.h"

namespace vantrel {
namespace {

using ::testing::MatchesRegex;

// NOTIFY_SOCKET names a socket of the test's own before the first notifier call of this process.
class NotifierTest : public ::testing::Test {
 protected:
  NotifierTest() { setenv("NOTIFY_SOCKET", socket_.path().c_str(), 1); }

  testing::NotifySocket socket_;
};

TEST_F(NotifierTest, SendsReadinessPingsAndStatus) {
  ASSERT_TRUE(UnderSystemdNotify());
  NotifyReady();
  EXPECT_EQ(socket_.Receive(), "READY=1\nWATCHDOG=1");
  NotifyWatchdog();
  EXPECT_EQ(socket_.Receive(), "WATCHDOG=1");
  NotifyRunStatus({RunOutcome::Kind::kRecordsTried, "203.0.113.7", 2, 0});
  EXPECT_THAT(socket_.Receive(),
              MatchesRegex("STATUS=203\\.0\\.113\\.7 applied to 2 of 2 records at "
                           "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  NotifyRunStatus({RunOutcome::Kind::kLookupFailed, "", 0, 0});
  EXPECT_THAT(socket_.Receive(), MatchesRegex("STATUS=address lookup failed at .*; last applied "
                                              "203\\.0\\.113\\.7 at .*"));
}

TEST_F(NotifierTest, NothingConfiguredIsReadyWithAStatus) {
  NotifyNothingConfigured();
  EXPECT_EQ(socket_.Receive(), "READY=1\nSTATUS=nothing configured: no login or no records");
}

}  // namespace
}  // namespace vantrel
