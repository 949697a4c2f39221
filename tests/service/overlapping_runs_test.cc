// Two update runs that overlap: an older one that looked up address A and reached its records,
// and a newer one whose lookup ends while the older is held at its first request (or only after
// the older has ended). Whatever the newer one saw, no record may be left on an older address
// than the newest lookup found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/update_run.h"
#include "tests/service/fake_record_api.h"
#include "tests/service/log_lines.h"
#include "tests/service/record_phase_probe.h"

namespace vantrel {
namespace {

using testing::Failed;
using testing::FakeRecordApi;
using testing::Refreshed;
using ::testing::SizeIs;
using testing::Unchanged;
using ::testing::UnorderedElementsAreArray;
using Record = FakeRecordApi::Record;

constexpr auto kLimit = std::chrono::seconds(10);
const std::string kA = "203.0.113.7";
const std::string kB = "198.51.100.23";

// Opens once; waits on it are bounded.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return opened_.wait_for(lock, kLimit, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct OverlapCase {
  const char* label;
  std::string last_public_network_ip;  // the memory when both runs start
  std::string records_hold;            // both records' value when both runs start
  std::optional<std::string> newer;    // the newer run's lookup; nullopt: it fails
  bool newer_looks_up_after_older_ends;
  std::vector<std::string> log;  // both runs' lines, in any order
  std::string records_end_on;    // both records' value at the end
  std::string remembered_at_end;
  std::size_t requests;            // by both runs
  int updates_to_a;                // "Record.Ddns" requests setting A
  RunOutcome::Kind older_outcome;  // what the older run reports for the status line
};

class ConcurrentOverlappingRunsTest : public ::testing::Test {
 protected:
  ConcurrentOverlappingRunsTest() {
    api_.AddRecord("example.com", Record{.id = "11", .name = "www", .value = "", .type = "A"});
    api_.AddRecord("example.net", Record{.id = "21", .name = "www", .value = "", .type = "A"});
  }

  // Starts one run whose lookup waits for `gate` (when given) and then gives `lookup`.
  std::future<RunOutcome> Start(const std::optional<std::string>& lookup, Gate* gate = nullptr) {
    UpdateRunContext context{
        .lookup_public_ip = [lookup, gate]() -> Result<std::string> {
          if (gate != nullptr && !gate->Wait()) return {"", Error::Fail("gate never opened")};
          if (!lookup) return {"", Error::Fail("echo unreachable")};
          return {*lookup, Error()};
        },
        .last_public_network_ip = &last_public_network_ip_,
        .run_order = &order_,
        .logger = &logger_,
        .record_api_pause = &pause_,
    };
    return std::async(std::launch::async, [this, context] {
      return UpdateDnspodDdnsRecord(context, dnspod_, config_);
    });
  }

  static bool Ends(std::future<RunOutcome>& run) {
    return run.wait_for(kLimit) == std::future_status::ready;
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  // The older run reaches its records and is held at its first request; the newer one starts
  // and either looks up at once or only after the older has ended.
  void Overlap(const OverlapCase& c) {
    testing::RecordPhaseProbe probe(order_);
    last_public_network_ip_.Set(c.last_public_network_ip);
    SetBoth(c.records_hold);
    api_.HoldNextList();
    std::future<RunOutcome> older = Start(kA);
    ASSERT_TRUE(api_.WaitForHeldList());

    Gate newer_lookup;
    std::future<RunOutcome> newer = Start(c.newer, &newer_lookup);
    if (c.newer_looks_up_after_older_ends) {
      api_.ReleaseList();
      ASSERT_TRUE(Ends(older));
      newer_lookup.Open();
    } else {
      newer_lookup.Open();
      if (c.newer) {
        // Whatever it found, the memory was cleared when the older run reached its records, so
        // it goes to its records too and waits for the older run's record phase to end.
        ASSERT_TRUE(probe.WaitForWaitingRun());
      } else {
        ASSERT_TRUE(Ends(newer));
      }
      api_.ReleaseList();
    }
    ASSERT_TRUE(Ends(older));
    ASSERT_TRUE(Ends(newer));

    EXPECT_THAT(Lines(), UnorderedElementsAreArray(c.log));
    EXPECT_EQ(api_.Value("example.com", "www"), c.records_end_on);
    EXPECT_EQ(api_.Value("example.net", "www"), c.records_end_on);
    EXPECT_EQ(last_public_network_ip_.Get(), c.remembered_at_end);
    const std::vector<FakeRecordApi::Request> requests = api_.TakeRequests();
    EXPECT_EQ(requests.size(), c.requests);
    int updates_to_a = 0;
    for (const FakeRecordApi::Request& request : requests) {
      if (request.endpoint == "Record.Ddns" && request.form.at("value").front() == kA) {
        ++updates_to_a;
      }
    }
    EXPECT_EQ(updates_to_a, c.updates_to_a);
    EXPECT_EQ(older.get().kind, c.older_outcome);
  }

  void SetBoth(const std::string& value) {
    api_.SetValue("example.com", "www", value);
    api_.SetValue("example.net", "www", value);
  }

  FakeRecordApi api_;
  DNSPod dnspod_{"13490,6b5976c68aba5b14a0558b77c17c3932", api_, FakeRecordApi::kBase};
  Config config_{.LoginToken = "13490,6b5976c68aba5b14a0558b77c17c3932",
                 .DomainList = {{"example.com", "www"}, {"example.net", "www"}}};
  LastPublicNetworkIp last_public_network_ip_;
  RunOrder order_;
  RecordApiPause pause_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  Logger logger_{[this](std::string_view line) {
                   std::lock_guard<std::mutex> lock(mutex_);
                   lines_.emplace_back(line.substr(20));
                 },
                 [] { return std::chrono::system_clock::from_time_t(1700000000); }};
};

std::string Com(const std::string& ip) { return Refreshed(ip, "www", "example.com"); }
std::string Net(const std::string& ip) { return Refreshed(ip, "www", "example.net"); }

TEST_F(ConcurrentOverlappingRunsTest, NoRecordIsLeftOnTheOlderAddress) {
  const OverlapCase cases[] = {
      // The older run is waiting for its first list when the newer one sees B: once the list
      // has come it stops, with no change request, line or memory write, and the newer run
      // brings both records to B.
      {"newer run sees another address",
       "",
       "192.0.2.1",
       kB,
       false,
       {Com(kB), Net(kB)},
       kB,
       kB,
       1 + 4,
       0,
       RunOutcome::Kind::kOvertaken},
      // B is still remembered, but the older run cleared the memory on reaching its records,
      // so the newer run does not take B for unchanged and confirms both records hold B.
      {"newer run sees the remembered address",
       kB,
       kB,
       kB,
       false,
       {Com(kB), Net(kB)},
       kB,
       kB,
       1 + 2,
       0,
       RunOutcome::Kind::kOvertaken},
      // The newer run waits for the record phase; once in, it finds the address it looked up
      // applied by the older run and sends nothing.
      {"both see the same address",
       "",
       "192.0.2.1",
       kA,
       false,
       {Com(kA), Net(kA), Unchanged(kA)},
       kA,
       kA,
       4,
       2,
       RunOutcome::Kind::kRecordsTried},
      {"newer lookup fails",
       "",
       "192.0.2.1",
       std::nullopt,
       false,
       {Com(kA), Net(kA)},
       kA,
       kA,
       4,
       2,
       RunOutcome::Kind::kRecordsTried},
      {"older run ends before the newer looks up",
       "",
       "192.0.2.1",
       kB,
       true,
       {Com(kA), Net(kA), Com(kB), Net(kB)},
       kB,
       kB,
       4 + 4,
       2,
       RunOutcome::Kind::kRecordsTried},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.label);
    Overlap(c);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.clear();
    }
    if (HasFailure()) break;
  }
}

// A pause that the older run's refusal starts holds back the newer run that waits for its turn
// at the records: it logs both records as failed without a request, and the run after the pause
// tries again.
TEST_F(ConcurrentOverlappingRunsTest, PauseStartedByTheOlderRunHoldsBackTheWaitingNewerOne) {
  api_.RefuseLists("-1");
  // A first refusal pauses for no run; the second in a row skips the next run.
  std::future<RunOutcome> first = Start(kA);
  ASSERT_TRUE(Ends(first));
  const RunOutcome first_outcome = first.get();
  ASSERT_TRUE(first_outcome.refusal);
  EXPECT_EQ(first_outcome.refusal->paused_runs, 0u);
  EXPECT_THAT(api_.TakeRequests(), SizeIs(1));

  testing::RecordPhaseProbe probe(order_);
  api_.HoldNextList();
  std::future<RunOutcome> older = Start(kA);
  ASSERT_TRUE(api_.WaitForHeldList());
  std::future<RunOutcome> newer = Start(kA);
  ASSERT_TRUE(probe.WaitForWaitingRun());
  api_.ReleaseList();
  ASSERT_TRUE(Ends(older));
  ASSERT_TRUE(Ends(newer));

  EXPECT_THAT(api_.TakeRequests(), SizeIs(1));  // the older run's refused list
  const RunOutcome older_outcome = older.get();
  const RunOutcome newer_outcome = newer.get();
  ASSERT_TRUE(older_outcome.refusal && newer_outcome.refusal);
  EXPECT_EQ(older_outcome.refusal->paused_runs, 1u);
  EXPECT_EQ(newer_outcome.refusal->paused_runs, 0u);
  EXPECT_EQ(newer_outcome.refusal->code, "-1");
  EXPECT_EQ(newer_outcome.failed, 2u);
  const std::string failed_com = Failed(kA, "www", "example.com");
  const std::string failed_net = Failed(kA, "www", "example.net");
  EXPECT_THAT(Lines(), UnorderedElementsAreArray({failed_com, failed_net, failed_com, failed_net,
                                                  failed_com, failed_net}));

  api_.RefuseLists("");
  std::future<RunOutcome> after = Start(kA);
  ASSERT_TRUE(Ends(after));
  EXPECT_EQ(after.get().failed, 0u);
  EXPECT_THAT(api_.TakeRequests(), SizeIs(4));
}

}  // namespace
}  // namespace vantrel
