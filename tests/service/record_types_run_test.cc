// Runs over A and AAAA records together: each type has its own lookup, memory, "unchanged" line
// and record calls, and one type's trouble leaves the other's run as it would be alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "provider/address/ip_address.h"
#include "service/update_run.h"
#include "tests/service/log_lines.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::Failed;
using ::testing::IsEmpty;
using testing::Refreshed;
using testing::Unchanged;

constexpr char kIpv4[] = "203.0.113.7";
constexpr char kIpv6[] = "2001:db8::7";

// A record API held in memory: records by domain, name and type; every call is noted as
// "Find example.com home AAAA" or "Set example.com home AAAA 2001:db8::7".
class MemoryRecordApi : public RecordApi {
 public:
  void Add(const std::string& domain, const std::string& name, const std::string& type,
           const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_[{domain, name, type}] = value;
  }
  std::string Value(const std::string& domain, const std::string& name,
                    const std::string& type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = records_.find({domain, name, type});
    return found == records_.end() ? "" : found->second;
  }
  // Every SetRecord of `type` fails (the API answers with a failure of the call).
  void RejectSets(const std::string& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    rejected_type_ = type;
  }
  std::vector<std::string> TakeCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(calls_, {});
  }

  std::string_view Name() const override { return "Memory"; }
  Result<FoundRecord> FindRecord(const std::string& domain, const std::string& name,
                                 const std::string& type, const RecordChoice&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("Find " + domain + " " + name + " " + type);
    const auto found = records_.find({domain, name, type});
    if (found == records_.end()) return {{}, Error::Fail(ErrorKind::kNotFound, "no such record")};
    FoundRecord record;
    record.id = "1";
    record.name = name;
    record.type = type;
    record.value = found->second;
    return {record, Error()};
  }
  Error SetRecord(const std::string& domain, const FoundRecord& record,
                  const std::string& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("Set " + domain + " " + record.name + " " + record.type + " " + value);
    if (record.type == rejected_type_) return Error::Fail(ErrorKind::kRejected, "no", "34");
    records_[{domain, record.name, record.type}] = value;
    return Error();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> records_;
  std::string rejected_type_;
  std::vector<std::string> calls_;
};

class RecordTypesRunTest : public ::testing::Test {
 protected:
  RecordTypesRunTest() {
    config_.LoginToken = "13490,6b5976c68aba5b14a0558b77c17c3932";
    context_.lookup_public_ip = [this]() -> Result<std::string> {
      ++ipv4_lookups_;
      return ipv4_;
    };
    context_.lookup_public_ipv6 = [this]() -> Result<std::string> {
      ++ipv6_lookups_;
      return ipv6_;
    };
  }

  // One run; its log lines without their time prefix.
  std::vector<std::string> Run() {
    lines_.clear();
    outcome_ = UpdateDnspodDdnsRecord(context_, api_, config_);
    return lines_;
  }

  void Records(std::vector<DomainConfig> records) { config_.DomainList = std::move(records); }

  MemoryRecordApi api_;
  Config config_;
  Result<std::string> ipv4_{kIpv4, Error()};
  Result<std::string> ipv6_{kIpv6, Error()};
  int ipv4_lookups_ = 0;
  int ipv6_lookups_ = 0;
  std::vector<std::string> lines_;
  Logger logger_{[this](std::string_view line) { lines_.emplace_back(line.substr(20)); },
                 [] { return std::chrono::system_clock::from_time_t(1700000000); }};
  LastPublicNetworkIp memory_;
  LastPublicNetworkIp memory_ipv6_;
  RunOrder order_;
  RecordApiPause pause_;
  UpdateRunContext context_{.lookup_public_ip = {},
                            .last_public_network_ip = &memory_,
                            .run_order = &order_,
                            .logger = &logger_,
                            .record_api_pause = &pause_,
                            .lookup_public_ipv6 = {},
                            .last_public_network_ipv6 = &memory_ipv6_};
  RunOutcome outcome_;
};

TEST_F(RecordTypesRunTest, BothTypesAreSetThenBothUnchanged) {
  api_.Add("example.com", "home", "A", "198.51.100.1");
  api_.Add("example.com", "home", "AAAA", "2001:db8::1");
  api_.Add("example.org", "www", "AAAA", "2001:db8::1");
  // The same prefix in both types: two records, each found by its own type.
  Records({{"example.com", "home", RecordType::kAAAA},
           {"example.com", "home", RecordType::kA},
           {"example.org", "www", RecordType::kAAAA}});

  // A records first, then AAAA records, each in the order of the file.
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv4, "home", "example.com"),
                                 Refreshed(kIpv6, "home", "example.com"),
                                 Refreshed(kIpv6, "www", "example.org")));
  EXPECT_THAT(api_.TakeCalls(),
              ElementsAre("Find example.com home A", "Set example.com home A 203.0.113.7",
                          "Find example.com home AAAA", "Set example.com home AAAA 2001:db8::7",
                          "Find example.org www AAAA", "Set example.org www AAAA 2001:db8::7"));
  EXPECT_EQ(memory_.Get(), kIpv4);
  EXPECT_EQ(memory_ipv6_.Get(), kIpv6);
  EXPECT_EQ(outcome_.type, RecordType::kA);
  EXPECT_EQ(outcome_.kind, RunOutcome::Kind::kRecordsTried);
  EXPECT_EQ(outcome_.records, 1u);
  ASSERT_EQ(outcome_.other_types.size(), 1u);
  EXPECT_EQ(outcome_.other_types[0].type, RecordType::kAAAA);
  EXPECT_EQ(outcome_.other_types[0].ip, kIpv6);
  EXPECT_EQ(outcome_.other_types[0].records, 2u);

  EXPECT_THAT(Run(), ElementsAre(Unchanged(kIpv4), Unchanged(kIpv6)));
  EXPECT_THAT(api_.TakeCalls(), IsEmpty());

  // Only the IPv6 address moves: only the AAAA records are touched.
  ipv6_ = {"2001:db8::8", Error()};
  EXPECT_THAT(Run(), ElementsAre(Unchanged(kIpv4), Refreshed("2001:db8::8", "home", "example.com"),
                                 Refreshed("2001:db8::8", "www", "example.org")));
  EXPECT_EQ(api_.Value("example.com", "home", "A"), kIpv4);
  EXPECT_EQ(api_.Value("example.org", "www", "AAAA"), "2001:db8::8");
}

TEST_F(RecordTypesRunTest, AFailedLookupSkipsOnlyItsOwnType) {
  api_.Add("example.com", "home", "A", "198.51.100.1");
  api_.Add("example.com", "home", "AAAA", "2001:db8::1");
  Records({{"example.com", "home", RecordType::kA}, {"example.com", "home", RecordType::kAAAA}});
  memory_ipv6_.Set("2001:db8::1");

  ipv6_ = {"", Error::Fail(ErrorKind::kNoAnswer, "Couldn't connect to server", "7")};
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv4, "home", "example.com")));
  EXPECT_THAT(api_.TakeCalls(),
              ElementsAre("Find example.com home A", "Set example.com home A 203.0.113.7"));
  EXPECT_EQ(memory_ipv6_.Get(), "2001:db8::1");  // a failed lookup leaves the memory as it was
  ASSERT_EQ(outcome_.other_types.size(), 1u);
  EXPECT_EQ(outcome_.other_types[0].kind, RunOutcome::Kind::kLookupFailed);
  EXPECT_FALSE(outcome_.other_types[0].lookup_reason.empty());

  ipv4_ = {"", Error::Fail("ip not found")};
  ipv6_ = {kIpv6, Error()};
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv6, "home", "example.com")));
  EXPECT_EQ(outcome_.kind, RunOutcome::Kind::kLookupFailed);
  EXPECT_EQ(outcome_.lookup_reason, "ip not found");
  EXPECT_EQ(api_.Value("example.com", "home", "AAAA"), kIpv6);
}

TEST_F(RecordTypesRunTest, EachLookupRunsOnlyForItsOwnType) {
  api_.Add("example.com", "home", "AAAA", kIpv6);
  Records({{"example.com", "home", RecordType::kAAAA}});
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv6, "home", "example.com")));
  EXPECT_EQ(ipv4_lookups_, 0);
  EXPECT_EQ(ipv6_lookups_, 1);
  EXPECT_EQ(outcome_.type, RecordType::kAAAA);
  EXPECT_THAT(outcome_.other_types, IsEmpty());

  api_.Add("example.com", "home", "A", kIpv4);
  Records({{"example.com", "home", RecordType::kA}});
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv4, "home", "example.com")));
  EXPECT_EQ(ipv4_lookups_, 1);
  EXPECT_EQ(ipv6_lookups_, 1);
  EXPECT_EQ(outcome_.type, RecordType::kA);
  EXPECT_THAT(outcome_.other_types, IsEmpty());
}

// An AAAA record's value is compared as an address: any spelling of the address is held.
TEST_F(RecordTypesRunTest, AnAaaaValueIsComparedAsAnAddress) {
  const struct {
    const char* held;
    bool same;
  } kCases[] = {
      {"2001:db8::7", true},
      {"2001:DB8::7", true},
      {"2001:0db8:0000:0000:0000:0000:0000:0007", true},
      {"2001:db8:0:0:0::7", true},
      {"2001:db8::70", false},
      {"203.0.113.7", false},
      {"", false},
      {"not an address", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.held);
    memory_ipv6_.Set("");
    api_.Add("example.com", "home", "AAAA", c.held);
    Records({{"example.com", "home", RecordType::kAAAA}});
    EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv6, "home", "example.com")));
    const std::vector<std::string> calls = api_.TakeCalls();
    EXPECT_EQ(calls.size(), c.same ? 1u : 2u);
    ASSERT_EQ(outcome_.reports.size(), 1u);
    EXPECT_EQ(outcome_.reports[0].result, c.same ? RunOutcome::RecordReport::Result::kHeld
                                                 : RunOutcome::RecordReport::Result::kSet);
  }
}

// A record that failed clears only its own type's memory: the next run tries that type again
// and finds the other unchanged.
TEST_F(RecordTypesRunTest, AFailedRecordIsTriedAgainOnlyForItsType) {
  api_.Add("example.com", "home", "A", "198.51.100.1");
  api_.Add("example.com", "home", "AAAA", "2001:db8::1");
  Records({{"example.com", "home", RecordType::kA}, {"example.com", "home", RecordType::kAAAA}});
  api_.RejectSets("AAAA");
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv4, "home", "example.com"),
                                 Failed(kIpv6, "home", "example.com")));
  EXPECT_EQ(memory_.Get(), kIpv4);
  EXPECT_EQ(memory_ipv6_.Get(), "");
  ASSERT_EQ(outcome_.other_types.size(), 1u);
  EXPECT_EQ(outcome_.other_types[0].failed, 1u);
  EXPECT_EQ(outcome_.other_types[0].reports[0].reason, "Memory 34 no");

  api_.TakeCalls();
  api_.RejectSets("");
  EXPECT_THAT(Run(), ElementsAre(Unchanged(kIpv4), Refreshed(kIpv6, "home", "example.com")));
  EXPECT_THAT(api_.TakeCalls(),
              ElementsAre("Find example.com home AAAA", "Set example.com home AAAA 2001:db8::7"));
}

// A dry run over both types changes nothing and remembers nothing.
TEST_F(RecordTypesRunTest, ADryRunOfBothTypesOnlyLooks) {
  api_.Add("example.com", "home", "A", "198.51.100.1");
  api_.Add("example.com", "home", "AAAA", kIpv6);
  Records({{"example.com", "home", RecordType::kA}, {"example.com", "home", RecordType::kAAAA}});
  context_.dry_run = true;
  EXPECT_THAT(Run(), IsEmpty());
  EXPECT_THAT(api_.TakeCalls(),
              ElementsAre("Find example.com home A", "Find example.com home AAAA"));
  ASSERT_EQ(outcome_.reports.size(), 1u);
  EXPECT_EQ(outcome_.reports[0].result, RunOutcome::RecordReport::Result::kWouldSet);
  ASSERT_EQ(outcome_.other_types.size(), 1u);
  EXPECT_EQ(outcome_.other_types[0].reports[0].result, RunOutcome::RecordReport::Result::kHeld);
  EXPECT_EQ(memory_.Get(), "");
  EXPECT_EQ(memory_ipv6_.Get(), "");
}

// A newer run's IPv6 lookup overtakes only the older run's AAAA records.
TEST(RunOrderRecordTypesTest, OvertakingIsPerRecordType) {
  RunOrder order;
  const RunOrder::Ticket older = order.Start();
  const RunOrder::Ticket newer = order.Start();
  order.Looked(older, kIpv4, RecordType::kA);
  order.Looked(older, kIpv6, RecordType::kAAAA);
  order.Looked(newer, "2001:db8::8", RecordType::kAAAA);
  EXPECT_FALSE(order.Overtaken(older, kIpv4, RecordType::kA));
  EXPECT_FALSE(order.Overtaken(older, kIpv4));
  EXPECT_TRUE(order.Overtaken(older, kIpv6, RecordType::kAAAA));
  EXPECT_FALSE(order.Overtaken(newer, "2001:db8::8", RecordType::kAAAA));
}

// AAAA records of other hosts (ipv6_host): each compares and logs its own address, the prefix
// of the IPv6 address joined with its identifier; the memory is the IPv6 address itself, so an
// unchanged address says so once, and a new one on the same prefix leaves their records be.
TEST_F(RecordTypesRunTest, HostRecordsFollowThePrefix) {
  DomainConfig nas{"example.com", "nas", RecordType::kAAAA};
  nas.Ipv6Host = ParseIpAddress("::211:32ff:fe12:3456");
  Records({{"example.com", "home", RecordType::kAAAA}, nas});
  api_.Add("example.com", "home", "AAAA", "2001:db8::1");
  api_.Add("example.com", "nas", "AAAA", "2001:db8:9::211:32ff:fe12:3456");

  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv6, "home", "example.com"),
                                 Refreshed("2001:db8::211:32ff:fe12:3456", "nas", "example.com")));
  EXPECT_THAT(api_.TakeCalls(),
              ElementsAre("Find example.com home AAAA", "Set example.com home AAAA 2001:db8::7",
                          "Find example.com nas AAAA",
                          "Set example.com nas AAAA 2001:db8::211:32ff:fe12:3456"));
  ASSERT_EQ(outcome_.reports.size(), 2u);
  EXPECT_EQ(outcome_.ip, kIpv6);
  EXPECT_EQ(outcome_.reports[1].ip, "2001:db8::211:32ff:fe12:3456");

  EXPECT_THAT(Run(), ElementsAre(Unchanged(kIpv6)));
  EXPECT_THAT(api_.TakeCalls(), IsEmpty());

  // This host's own part changed, the prefix did not: only its own record is set.
  ipv6_ = {"2001:db8::8", Error()};
  EXPECT_THAT(Run(), ElementsAre(Refreshed("2001:db8::8", "home", "example.com"),
                                 Refreshed("2001:db8::211:32ff:fe12:3456", "nas", "example.com")));
  EXPECT_THAT(api_.TakeCalls(),
              ElementsAre("Find example.com home AAAA", "Set example.com home AAAA 2001:db8::8",
                          "Find example.com nas AAAA"));
}

// An IPv4 lookup's reason is kept whole, advice and all; an IPv6 one is cut where it always was.
TEST_F(RecordTypesRunTest, AnIpv4LookupReasonIsKeptWhole) {
  const std::string ipv4_reason =
      "no public IPv4 address on ppp0; found 100.64.3.4 (carrier-grade NAT): an A record cannot "
      "reach this host; use an AAAA record";
  const std::string ipv6_reason =
      "no global IPv6 address on eth0; found " + std::string(100, 'x') + " (link-local)";
  ipv4_ = {"", Error::Fail(ipv4_reason)};
  ipv6_ = {"", Error::Fail(ipv6_reason)};
  Records({{"example.com", "home", RecordType::kA}, {"example.com", "home", RecordType::kAAAA}});
  EXPECT_THAT(Run(), IsEmpty());
  EXPECT_EQ(outcome_.lookup_reason, ipv4_reason);
  ASSERT_EQ(outcome_.other_types.size(), 1u);
  EXPECT_EQ(outcome_.other_types[0].lookup_reason, FailureReason(Error::Fail(ipv6_reason), ""));
  EXPECT_LT(outcome_.other_types[0].lookup_reason.size(), ipv6_reason.size());
}

}  // namespace
}  // namespace vantrel
