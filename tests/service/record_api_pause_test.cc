#include "service/record_api_pause.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provider/dnspod/account_codes.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using Ticket = RecordApiPause::Ticket;

// The kind that DNSPod's client gives an account-level status code.
ErrorKind KindOf(const AccountCode& entry) {
  return entry.pause == AccountPause::kHour ? ErrorKind::kAccountHeld : ErrorKind::kAccountRefused;
}

Error RefusalOf(const std::string& code) {
  const AccountCode* entry = FindAccountCode(code, "m");
  return Error::Fail(entry != nullptr ? KindOf(*entry) : ErrorKind::kAccountRefused, "m", code);
}

// Every status code: account-level or not, and the runs its first, second and ninth refusal in
// a row skip.
TEST(AccountCodeTest, WhichCodesPauseTheRecordApiAndHowLong) {
  struct Case {
    const char* code;
    bool account_level;
    std::uint64_t first, second, ninth;  // runs skipped (account-level codes only)
    std::string_view message = "";       // DNSPod's message with the code
  };
  const Case cases[] = {
      {"-1", true, 0, 1, 119},
      {"-2", true, 119, 119, 119},
      {"-7", true, 0, 1, 119},
      {"-7", true, 0, 1, 119, "无权使用此接口"},
      {"-8", true, 119, 119, 119},
      {"-8", true, 119, 119, 119, "登录失败次数过多，帐号被暂时封禁"},
      {"85", true, 0, 1, 119},
      {"-99", true, 0, 1, 119},
      {"83", true, 0, 1, 119},
      // "-7" and "-8" for one domain's plan, as the record calls document them: that domain's.
      {"-7", false, 0, 0, 0, "企业账号的域名需要升级才能设置"},
      {"-8", false, 0, 0, 0, "代理名下用户的域名需要升级才能设置"},
      {"-8", false, 0, 0, 0, "代理名下用户的域名需要升级才能设置。"},
      // Each message belongs to its own code only.
      {"-7", true, 0, 1, 119, "代理名下用户的域名需要升级才能设置"},
      {"-8", true, 119, 119, 119, "企业账号的域名需要升级才能设置"},
      {"-1", true, 0, 1, 119, "企业账号的域名需要升级才能设置"},
      // Failures of the call alone, and texts that only resemble an account-level code.
      {"1", false, 0, 0, 0},
      {"-15", false, 0, 0, 0},
      {"8", false, 0, 0, 0},
      {"-3", false, 0, 0, 0},
      {"-4", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"-1 ", false, 0, 0, 0},
      {"-01", false, 0, 0, 0},
      {"+85", false, 0, 0, 0},
      {"-9", false, 0, 0, 0},
      {"-99 ", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code \"") + c.code + "\" " + std::string(c.message));
    const AccountCode* entry = FindAccountCode(c.code, c.message);
    ASSERT_EQ(entry != nullptr, c.account_level);
    if (entry == nullptr) continue;
    EXPECT_EQ(entry->code, c.code);
    EXPECT_EQ(PausedRuns(KindOf(*entry), 1), c.first);
    EXPECT_EQ(PausedRuns(KindOf(*entry), 2), c.second);
    EXPECT_EQ(PausedRuns(KindOf(*entry), 9), c.ninth);
  }
  // One table: no code twice.
  for (std::size_t i = 0; i < kAccountCodes.size(); ++i) {
    EXPECT_EQ(FindAccountCode(kAccountCodes[i].code, kAccountCodes[i].meaning), &kAccountCodes[i]);
  }
}

// Scheduled runs, one ticket each, as RunOrder hands them out, against a record API that refuses
// the account whenever a run asks. Returns, for each try, how many runs were skipped before it.
class PauseSequence {
 public:
  explicit PauseSequence(RecordApiPause& pause) : pause_(pause) {}

  // Runs until `tries` runs have called the API (each refused with `code`).
  std::vector<std::uint64_t> Refusals(const std::string& code, int tries) {
    std::vector<std::uint64_t> skipped_before;
    std::uint64_t skipped = 0;
    while (static_cast<int>(skipped_before.size()) < tries) {
      const Ticket ticket = next_++;
      if (pause_.ClosedFor(ticket)) {
        ++skipped;
        continue;
      }
      skipped_before.push_back(skipped);
      skipped = 0;
      last_paused_ = pause_.Refused(ticket, RefusalOf(code));
    }
    return skipped_before;
  }

  // Skips the runs the pause still covers, then has the next run answered otherwise.
  void Answered() {
    while (pause_.ClosedFor(next_)) ++next_;
    pause_.Answered(next_++);
  }

  std::uint64_t last_paused() const { return last_paused_; }

 private:
  RecordApiPause& pause_;
  Ticket next_ = 1;
  std::uint64_t last_paused_ = 0;
};

TEST(RecordApiPauseTest, GrowingPauseDoublesUpToAnHourAndAnAnsweredRunEndsIt) {
  RecordApiPause pause;
  PauseSequence runs(pause);
  // The first try comes at once; then 0, 1, 3, ... skipped runs before each further one.
  EXPECT_THAT(runs.Refusals("-1", 11), ElementsAre(0, 0, 1, 3, 7, 15, 31, 63, 119, 119, 119));
  // A run the API answered otherwise: the next refusal starts the sequence again.
  runs.Answered();
  EXPECT_THAT(runs.Refusals("85", 4), ElementsAre(0, 0, 1, 3));
  // Any account-level code continues the sequence, whatever its kind.
  EXPECT_THAT(runs.Refusals("-99", 2), ElementsAre(7, 15));
}

TEST(RecordApiPauseTest, HourCodesPauseAnHourAtOnce) {
  for (const char* code : {"-8", "-2"}) {
    SCOPED_TRACE(code);
    RecordApiPause pause;
    PauseSequence runs(pause);
    EXPECT_THAT(runs.Refusals(code, 3), ElementsAre(0, 119, 119));
    EXPECT_EQ(runs.last_paused(), 119u);
    // After an hour's pause a growing code goes on from where the sequence stands.
    EXPECT_THAT(runs.Refusals("-1", 2), ElementsAre(119, 7));
  }
}

// The pause covers every run up to the last one it skips, also runs that started before the
// refused one and reach the API only after it; each learns how many runs are still to come.
TEST(RecordApiPauseTest, CoversEarlierRunsAndCountsTheRunsLeft) {
  RecordApiPause pause;
  EXPECT_FALSE(pause.ClosedFor(1));
  EXPECT_EQ(pause.Refused(10, RefusalOf("-1")), 0u);  // covers up to run 10
  EXPECT_EQ(pause.Refused(11, RefusalOf("-1")), 1u);  // up to run 12
  struct Case {
    Ticket ticket;
    std::optional<std::uint64_t> runs_left;  // nullopt: the run may call the API
  };
  const Case cases[] = {{3, 1}, {10, 1}, {11, 1}, {12, 0}, {13, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticket);
    const std::optional<RecordApiPause::Closed> closed = pause.ClosedFor(c.ticket);
    ASSERT_EQ(closed.has_value(), c.runs_left.has_value());
    if (!closed) continue;
    EXPECT_EQ(closed->runs_left, *c.runs_left);
    EXPECT_EQ(closed->refusal, RefusalOf("-1"));
  }
  // An answer from a run that the pause covered says nothing about the account since.
  pause.Answered(12);
  EXPECT_EQ(pause.Refused(13, RefusalOf("-1")), 3u);
  pause.Answered(17);
  EXPECT_EQ(pause.Refused(18, RefusalOf("-1")), 0u);
}

}  // namespace
}  // namespace vantrel
