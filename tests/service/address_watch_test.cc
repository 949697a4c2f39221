// The watch's decisions, on a clock that moves only when told: announcements are scripted with
// the time they come and the address the interface holds from then on.
#include "service/address_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/testing/error_matchers.h"
#include "tests/testing/manual_clock.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FailsWith;
using Clock = std::chrono::steady_clock;

// An announcement `after` the previous one (or the start); from then on the interface of family
// `family` holds `address` (nullopt: no usable address, the lookup fails).
struct Announcement {
  Clock::duration after;
  std::optional<std::string> address;
  std::size_t family = 0;
};

// A run that the watch started: when, and the address of each family at that moment.
struct Start {
  Clock::duration at;
  std::vector<std::string> addresses;
  friend bool operator==(const Start&, const Start&) = default;
};

class WatchScript {
 public:
  WatchScript(std::vector<std::optional<std::string>> addresses, std::deque<Announcement> script)
      : addresses_(std::move(addresses)), script_(std::move(script)) {}

  // Runs the watch until the script is over; returns the error that ended it.
  Error Watch() {
    AddressWatch::Parts parts;
    parts.wait = [this](std::chrono::milliseconds limit) { return wait(limit); };
    for (std::size_t family = 0; family < addresses_.size(); ++family) {
      parts.lookups.emplace_back([this, family]() -> Result<std::string> {
        ++lookups_;
        if (!addresses_[family]) return {{}, Error::Fail("no public IPv4 address on ppp0")};
        return {*addresses_[family], Error()};
      });
    }
    parts.start_run = [this] {
      std::vector<std::string> now;
      for (const auto& address : addresses_) now.push_back(address.value_or("-"));
      starts_.push_back({clock_.Now() - testing::ManualClock::kStart, now});
    };
    AddressWatch watch(std::move(parts), clock_);
    return watch.Watch();
  }

  const std::vector<Start>& starts() const { return starts_; }
  int lookups() const { return lookups_; }

 private:
  // The next announcement when it comes within `limit`; when the script is over, the error
  // that ends the watch.
  Result<bool> wait(std::chrono::milliseconds limit) {
    if (script_.empty()) return {false, Error::Fail("script over")};
    Announcement& next = script_.front();
    if (next.after > limit) {
      next.after -= limit;
      clock_.Advance(limit);
      return {false, Error()};
    }
    clock_.Advance(next.after);
    addresses_[next.family] = next.address;
    script_.pop_front();
    return {true, Error()};
  }

  testing::ManualClock clock_;
  std::vector<std::optional<std::string>> addresses_;
  std::deque<Announcement> script_;
  std::vector<Start> starts_;
  int lookups_ = 0;
};

TEST(AddressWatchTest, ARunStartsAsSoonAsTheAddressChangesAndNotWhenItStaysTheSame) {
  WatchScript script({"198.51.100.1"}, {{5s, "198.51.100.1"},  // another interface's change
                                        {7s, "198.51.100.2"},
                                        {90s, "198.51.100.2"}});
  EXPECT_THAT(script.Watch(), FailsWith("script over"));
  EXPECT_THAT(script.starts(), ElementsAre(Start{12s, {"198.51.100.2"}}));
}

TEST(AddressWatchTest, AnAddressThatGoesAndComesBackTheSameStartsNothing) {
  // A PPPoE link that reconnects: the address goes, then comes back, the same or a new one.
  WatchScript script(
      {"198.51.100.1"},
      {{3s, std::nullopt}, {4s, "198.51.100.1"}, {5s, std::nullopt}, {6s, "203.0.113.9"}});
  EXPECT_THAT(script.Watch(), FailsWith("script over"));
  EXPECT_THAT(script.starts(), ElementsAre(Start{18s, {"203.0.113.9"}}));
}

TEST(AddressWatchTest, WithNoAddressAtFirstTheFirstAddressStartsARun) {
  WatchScript script({std::nullopt}, {{2s, "198.51.100.3"}});
  EXPECT_THAT(script.Watch(), FailsWith("script over"));
  EXPECT_THAT(script.starts(), ElementsAre(Start{2s, {"198.51.100.3"}}));
}

TEST(AddressWatchTest, EachFamilyIsWatched) {
  WatchScript script({"198.51.100.1", "2001:db8::1"},
                     {{2s, "2001:db8::2", 1}, {3s, "198.51.100.9", 0}});
  EXPECT_THAT(script.Watch(), FailsWith("script over"));
  EXPECT_THAT(script.starts(), ElementsAre(Start{2s, {"198.51.100.1", "2001:db8::2"}},
                                           Start{5s, {"198.51.100.9", "2001:db8::2"}}));
}

// A flapping link: 5000 announcements a millisecond apart, each a new address. Runs start at
// most once a second, and the last address is the one the last run starts with.
TEST(AddressWatchTest, AFloodOfChangesStartsAtMostOneRunASecondAndEndsOnTheLastAddress) {
  std::deque<Announcement> flood;
  for (int i = 0; i < 5000; ++i) {
    flood.push_back({1ms, "198.51." + std::to_string(i / 250) + "." + std::to_string(i % 250)});
  }
  flood.push_back({10s, "198.51.19.249"});  // then quiet
  WatchScript script({"192.0.2.1"}, std::move(flood));
  EXPECT_THAT(script.Watch(), FailsWith("script over"));

  const std::vector<Start>& starts = script.starts();
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.front().at, 1ms);  // the first change is not held back
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i].at - starts[i - 1].at, AddressWatch::kMinGap) << "run " << i;
  }
  // Five seconds of changes: a run in each second and one for what came in the last.
  EXPECT_LE(starts.size(), 6u);
  EXPECT_EQ(starts.back().addresses, std::vector<std::string>{"198.51.19.249"});
  // The address is looked at once per start, not per announcement (besides once at the
  // beginning and once for the quiet announcement at the end).
  EXPECT_LE(script.lookups(), 2 + static_cast<int>(starts.size()));
}

TEST(AddressWatchTest, AChangeAfterAQuietSpellStartsARunAtOnce) {
  WatchScript script({"198.51.100.1"}, {{1s, "198.51.100.2"},
                                        {1500ms, "198.51.100.3"},
                                        {300ms, "198.51.100.4"},
                                        {10s, "198.51.100.4"}});
  EXPECT_THAT(script.Watch(), FailsWith("script over"));
  // The third comes within a second of the second run's start: it waits for that second.
  EXPECT_THAT(script.starts(),
              ElementsAre(Start{1s, {"198.51.100.2"}}, Start{2500ms, {"198.51.100.3"}},
                          Start{3500ms, {"198.51.100.4"}}));
}

}  // namespace
}  // namespace vantrel
