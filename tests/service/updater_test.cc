// The updater picks the record API from the configuration: the token API or API 3.0, on the
// site the configuration names. Runs over the real HTTP client against loopback fakes of both
// APIs, the echo service a fixed address.
#include "service/updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "service/status_line.h"
#include "tests/service/log_lines.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/fake_tencentcloud_api.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::Failed;
using testing::FakeDnspodApi;
using testing::FakeTencentCloudApi;
using ::testing::IsEmpty;
using testing::Refreshed;
using testing::Unchanged;

constexpr char kAddress[] = "203.0.113.7";
constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";
constexpr char kSecretId[] = "AKIDvantrelUpdaterTest0000000000000";
constexpr char kSecretKey[] = "vantrel-updater-secret-key-01234567";

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    HttpSettings settings;
    settings.timeout = std::chrono::seconds(5);
    settings.ca_file = testing::TestCaFile();
    client_.emplace(settings);
    echo_.emplace(*client_, Result<std::string>{kAddress, {}});
  }

  // Every endpoint a closed port, but those given.
  Endpoints closedEndpoints() const {
    const std::string nowhere = closed_.Url("");
    return {.public_ip_echo_url = "https://echo.test/",
            .record_api_base = nowhere,
            .record_api_base_international = nowhere,
            .api3_origin = nowhere,
            .api3_origin_international = nowhere};
  }

  // The log lines of one run, without their time prefix.
  std::vector<std::string> runOnce(Updater& updater) {
    lines_.clear();
    updater.Run();
    return lines_;
  }

  testing::ClosedLoopbackPort closed_;
  std::optional<HttpClient> client_;
  std::optional<testing::FixedEcho> echo_;
  std::vector<std::string> lines_;
  Logger logger_{[this](std::string_view line) { lines_.emplace_back(line.substr(20)); },
                 [] { return std::chrono::system_clock::now(); }};
  SharedRunState state_;
};

Config withRecord(Config config) {
  config.DomainList = {{"example.com", "home"}};
  return config;
}

// An API key and no token: the runs go to API 3.0, change the record once, and then leave it be.
TEST_F(UpdaterTest, AnApiKeyUsesApi3) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "example.com", .name = "home", .value = "1.1.1.1"}},
       .failures = {}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  Endpoints endpoints = closedEndpoints();
  endpoints.api3_origin = api.Origin();
  Updater updater(
      withRecord(
          {.LoginToken = "", .DomainList = {}, .SecretId = kSecretId, .SecretKey = kSecretKey}),
      *echo_, logger_, endpoints, state_);

  EXPECT_THAT(runOnce(updater), ElementsAre(Refreshed(kAddress, "home", "example.com")));
  EXPECT_THAT(runOnce(updater), ElementsAre(Unchanged(kAddress)));
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 1);

  // A new process whose record already holds the address: it looks, and writes nothing.
  SharedRunState restarted;
  Updater again(
      withRecord(
          {.LoginToken = "", .DomainList = {}, .SecretId = kSecretId, .SecretKey = kSecretKey}),
      *echo_, logger_, endpoints, restarted);
  EXPECT_THAT(runOnce(again), ElementsAre(Refreshed(kAddress, "home", "example.com")));
  EXPECT_EQ(api.Count("DescribeRecordList"), 2);
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 1);
}

// A refused key pauses the record calls as DNSPod's refused login does, and the status reason
// names Tencent Cloud's code.
TEST_F(UpdaterTest, ARefusedKeyPausesTheRecordCalls) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "example.com", .name = "home", .value = "1.1.1.1"}},
       .failures = {
           {.domain = "example.com", .code = "AuthFailure.SecretIdNotFound", .action = ""}}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  Endpoints endpoints = closedEndpoints();
  endpoints.api3_origin = api.Origin();
  Updater updater(
      withRecord(
          {.LoginToken = "", .DomainList = {}, .SecretId = kSecretId, .SecretKey = kSecretKey}),
      *echo_, logger_, endpoints, state_);

  std::vector<RunOutcome> outcomes;
  for (int run = 0; run < 3; ++run) {
    lines_.clear();
    outcomes.push_back(updater.Run());
    EXPECT_THAT(lines_, ElementsAre(Failed(kAddress, "home", "example.com"))) << run;
  }
  // Pauses of 0 and then 1 run: the third run does not call.
  EXPECT_EQ(api.Count("DescribeRecordList"), 2);
  ASSERT_EQ(outcomes[0].reports.size(), 1u);
  EXPECT_THAT(outcomes[0].reports[0].reason,
              ::testing::StartsWith("Tencent Cloud AuthFailure.SecretIdNotFound"));
  ASSERT_TRUE(outcomes[2].refusal);
  EXPECT_EQ(outcomes[2].refusal->code, "AuthFailure.SecretIdNotFound");
  EXPECT_THAT(
      RefusalLine(*outcomes[2].refusal, "14:05:30"),
      ::testing::StartsWith("Tencent Cloud refused the login (AuthFailure.SecretIdNotFound "));
}

// A code that concerns one domain or record (a CAM policy that leaves the domain out, a quota of
// the record), or this machine's clock, fails that record alone, with its reason: the other
// domain is still set, nothing pauses, the status line says which record failed and why (not
// that the login was refused), and every run asks for the failed record again.
TEST_F(UpdaterTest, AResourceRefusalFailsThatDomainAlone) {
  const struct {
    std::string code;
    std::string action;  // the call that answers it
    std::string reason;  // how the status line's reason begins
  } cases[] = {
      {"UnauthorizedOperation.NotAllowedCAMResource", "DescribeRecordList",
       "Tencent Cloud UnauthorizedOperation.NotAllowedCAMResource Scripted failure"},
      {"AuthFailure.UnauthorizedOperation", "DescribeRecordList",
       "Tencent Cloud AuthFailure.UnauthorizedOperation Scripted failure"},
      {"LimitExceeded.RecordTtlLimit", "ModifyDynamicDNS",
       "Tencent Cloud LimitExceeded.RecordTtlLimit Scripted failure"},
      {"AuthFailure.SignatureExpire", "DescribeRecordList",
       "Tencent Cloud AuthFailure.SignatureExpire this machine's clock is more than 5 minutes "
       "off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FakeTencentCloudApi api(
        {.secret_id = kSecretId,
         .secret_key = kSecretKey,
         .records = {{.domain = "denied.example", .name = "home", .value = "1.1.1.1"},
                     {.domain = "example.com", .name = "home", .value = "1.1.1.1"}},
         .failures = {{.domain = "denied.example", .code = c.code, .action = c.action}}});
    ASSERT_TRUE(api.ready()) << api.StartError();
    Endpoints endpoints = closedEndpoints();
    endpoints.api3_origin = api.Origin();
    SharedRunState state;
    Updater updater({.LoginToken = "",
                     .DomainList = {{"denied.example", "home"}, {"example.com", "home"}},
                     .SecretId = kSecretId,
                     .SecretKey = kSecretKey},
                    *echo_, logger_, endpoints, state);
    StatusTracker status(std::chrono::seconds(30));

    for (int run = 0; run < 3; ++run) {
      lines_.clear();
      const RunOutcome outcome = updater.Run();
      EXPECT_THAT(lines_, ElementsAre(Failed(kAddress, "home", "denied.example"),
                                      Refreshed(kAddress, "home", "example.com")))
          << run;
      EXPECT_FALSE(outcome.refusal.has_value()) << run;
      const std::string line = status.Line(outcome, std::chrono::system_clock::now());
      EXPECT_THAT(line, ::testing::HasSubstr("1 of 2 records failed at ")) << run;
      EXPECT_THAT(line, ::testing::HasSubstr(": home.denied.example: " + c.reason)) << run;
      EXPECT_THAT(line, ::testing::EndsWith("; retrying in 30 s")) << run;
      EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("refused the login"))) << run;
    }
    // Every run asked for both domains; example.com was written once.
    int denied_calls = 0;
    for (const FakeTencentCloudApi::Call& call : api.Calls()) {
      if (call.domain == "denied.example" && call.action == c.action) ++denied_calls;
    }
    EXPECT_EQ(denied_calls, 3);
    EXPECT_EQ(api.Count("DescribeRecordList"), 6);
  }
}

// site = dnspod.com: the token API and API 3.0 at their international origins, and only there.
TEST_F(UpdaterTest, TheInternationalSiteUsesItsOwnHosts) {
  FakeDnspodApi token_api(kLogin);
  token_api.AddRecord("example.com", {.id = "7", .name = "home", .value = "1.1.1.1"});
  FakeTencentCloudApi api3(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "example.com", .name = "home", .value = "1.1.1.1"}},
       .failures = {}});
  ASSERT_TRUE(api3.ready()) << api3.StartError();
  Endpoints endpoints = closedEndpoints();
  endpoints.record_api_base_international = token_api.Base();
  endpoints.api3_origin_international = api3.Origin();

  Updater by_token(
      withRecord({.LoginToken = kLogin, .DomainList = {}, .Site = DnspodSite::kInternational}),
      *echo_, logger_, endpoints, state_);
  EXPECT_THAT(runOnce(by_token), ElementsAre(Refreshed(kAddress, "home", "example.com")));
  EXPECT_EQ(token_api.Value("example.com", "home"), kAddress);

  SharedRunState other;
  Updater by_key(withRecord({.LoginToken = "",
                             .DomainList = {},
                             .SecretId = kSecretId,
                             .SecretKey = kSecretKey,
                             .Site = DnspodSite::kInternational}),
                 *echo_, logger_, endpoints, other);
  EXPECT_THAT(runOnce(by_key), ElementsAre(Refreshed(kAddress, "home", "example.com")));
  EXPECT_EQ(api3.Count("ModifyDynamicDNS"), 1);

  // The same configuration on the China site reaches nothing here.
  SharedRunState third;
  Updater china(withRecord({.LoginToken = kLogin, .DomainList = {}}), *echo_, logger_, endpoints,
                third);
  EXPECT_THAT(runOnce(china), ElementsAre(Failed(kAddress, "home", "example.com")));
}

// The IPv6 lookup's answer, and how often it was asked; IPv4 lookups go to `target`.
class CountingIpv6Echo : public testing::HttpExchangeWrapper {
 public:
  CountingIpv6Echo(HttpExchange& target, std::string reply)
      : HttpExchangeWrapper(target), reply_(std::move(reply)) {}
  Result<std::string> GetOverIpv6(const std::string& url) override {
    urls_.push_back(url);
    return {reply_, Error()};
  }
  std::vector<std::string> urls_;

 private:
  std::string reply_;
};

// AAAA records through API 3.0, their address from the IPv6 echo service; beside them an A
// record of the same name.
TEST_F(UpdaterTest, AaaaRecordsTakeTheIpv6EchosAddress) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records =
           {{.domain = "example.com", .name = "home", .value = "1.1.1.1"},
            {.domain = "example.com", .name = "home", .value = "2001:db8::1", .type = "AAAA"}},
       .failures = {}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  Endpoints endpoints = closedEndpoints();
  endpoints.api3_origin = api.Origin();
  endpoints.public_ipv6_echo_url = "https://echo6.test/";
  CountingIpv6Echo echo(*echo_, "2001:0DB8:0:0::7\n");
  Config config{.LoginToken = "", .DomainList = {}, .SecretId = kSecretId, .SecretKey = kSecretKey};
  config.DomainList = {{"example.com", "home", RecordType::kA},
                       {"example.com", "home", RecordType::kAAAA}};
  Updater updater(config, echo, logger_, endpoints, state_);

  EXPECT_THAT(runOnce(updater), ElementsAre(Refreshed(kAddress, "home", "example.com"),
                                            Refreshed("2001:db8::7", "home", "example.com")));
  EXPECT_THAT(runOnce(updater), ElementsAre(Unchanged(kAddress), Unchanged("2001:db8::7")));
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 2);
  EXPECT_THAT(echo.urls_, ElementsAre("https://echo6.test/", "https://echo6.test/"));
}

// The token API on a long domain, listed as DNSPod pages it, with a disabled and weighted AAAA
// record: the run finds both records on later pages, and the AAAA record takes the new value
// and keeps its state and weight.
TEST_F(UpdaterTest, TheTokenApiReadsFurtherPagesAndKeepsARecordsState) {
  FakeDnspodApi token_api(kLogin);
  token_api.SetPageSize(2);  // NS, NS | n0, n1 | n2, home A | home AAAA
  for (const char* name : {"n0", "n1", "n2"}) {
    token_api.AddRecord("example.com",
                        {.id = std::string("1") + name, .name = name, .value = "x", .type = "TXT"});
  }
  token_api.AddRecord("example.com", {.id = "7", .name = "home", .value = "1.1.1.1"});
  token_api.AddRecord("example.com", {.id = "8",
                                      .name = "home",
                                      .value = "2001:db8::1",
                                      .type = "AAAA",
                                      .enabled = "0",
                                      .weight = "20"});
  Endpoints endpoints = closedEndpoints();
  endpoints.record_api_base = token_api.Base();
  CountingIpv6Echo echo(*echo_, "2001:db8::7");
  Config config{.LoginToken = kLogin, .DomainList = {}};
  config.DomainList = {{"example.com", "home", RecordType::kA},
                       {"example.com", "home", RecordType::kAAAA}};
  Updater updater(config, echo, logger_, endpoints, state_);

  EXPECT_THAT(runOnce(updater), ElementsAre(Refreshed(kAddress, "home", "example.com"),
                                            Refreshed("2001:db8::7", "home", "example.com")));
  EXPECT_EQ(token_api.Value("example.com", "home"), kAddress);
  const FakeDnspodApi::Record aaaa = token_api.Stored("example.com", "home", "AAAA");
  EXPECT_EQ(aaaa.value, "2001:db8::7");
  EXPECT_EQ(aaaa.enabled, "0");
  EXPECT_EQ(aaaa.weight, "20");
}

// With ipv6_interface the address comes from that interface, never from the echo service: here
// the loopback interface, which holds no global address, so the AAAA lookup fails and says why,
// and the A record's run goes on alone.
TEST_F(UpdaterTest, AnIpv6InterfaceReplacesTheEcho) {
  FakeDnspodApi token_api(kLogin);
  token_api.AddRecord("example.com", {.id = "7", .name = "home", .value = "1.1.1.1"});
  Endpoints endpoints = closedEndpoints();
  endpoints.record_api_base = token_api.Base();
  CountingIpv6Echo echo(*echo_, "2001:db8::7");
  Config config{.LoginToken = kLogin, .DomainList = {}};
  config.Ipv6Interface = "lo";
  config.DomainList = {{"example.com", "home", RecordType::kA},
                       {"example.com", "home", RecordType::kAAAA}};
  Updater updater(config, echo, logger_, endpoints, state_);

  lines_.clear();
  const RunOutcome outcome = updater.Run();
  EXPECT_THAT(lines_, ElementsAre(Refreshed(kAddress, "home", "example.com")));
  EXPECT_THAT(echo.urls_, IsEmpty());
  ASSERT_EQ(outcome.other_types.size(), 1u);
  EXPECT_EQ(outcome.other_types[0].kind, RunOutcome::Kind::kLookupFailed);
  EXPECT_THAT(outcome.other_types[0].lookup_reason,
              ::testing::StartsWith("no global IPv6 address on lo"));
}

// With ipv4_interface the A records' address comes from that interface, never from the echo
// service: here the loopback interface, whose addresses no A record can take, so the lookup says
// so in the status line, and the AAAA records go on with the IPv6 echo.
TEST_F(UpdaterTest, AnIpv4InterfaceReplacesTheEcho) {
  FakeDnspodApi token_api(kLogin);
  token_api.AddRecord("example.com",
                      {.id = "7", .name = "home", .value = "2001:db8::1", .type = "AAAA"});
  Endpoints endpoints = closedEndpoints();
  endpoints.record_api_base = token_api.Base();
  endpoints.public_ipv6_echo_url = "https://echo6.test/";
  CountingIpv6Echo echo(*echo_, "2001:db8::7");
  Config config{.LoginToken = kLogin, .DomainList = {}};
  config.Ipv4Interface = "lo";
  config.DomainList = {{"example.com", "home", RecordType::kA},
                       {"example.com", "home", RecordType::kAAAA}};
  Updater updater(config, echo, logger_, endpoints, state_);

  lines_.clear();
  const RunOutcome outcome = updater.Run();
  EXPECT_THAT(lines_, ElementsAre(Refreshed("2001:db8::7", "home", "example.com")));
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kLookupFailed);
  EXPECT_THAT(outcome.lookup_reason,
              ::testing::AllOf(::testing::StartsWith("no public IPv4 address on lo; found "),
                               ::testing::HasSubstr("127.0.0.1 (loopback)"),
                               EndsWith(": an A record cannot reach this host")));
  StatusTracker status(std::chrono::seconds(30));
  EXPECT_THAT(status.Line(outcome, std::chrono::system_clock::now()),
              ::testing::HasSubstr(": no public IPv4 address on lo; found "));
  EXPECT_THAT(echo.urls_, ElementsAre("https://echo6.test/"));
}

// Echo services by URL, as a configuration's echo lists name them; the compiled-in ones are
// never asked.
class ListedEchoes : public testing::HttpExchangeWrapper {
 public:
  ListedEchoes(HttpExchange& target, std::map<std::string, std::string> replies)
      : HttpExchangeWrapper(target), replies_(std::move(replies)) {}
  Result<std::string> GetWithin(const std::string& url, std::chrono::milliseconds limit,
                                bool ipv6_only) override {
    asked_.push_back(url + (ipv6_only ? " over IPv6" : ""));
    EXPECT_LE(limit, std::chrono::seconds(10));
    return {replies_.at(url), Error()};
  }
  Result<std::string> Get(const std::string& url) override {
    asked_.push_back("compiled-in " + url);
    return {"198.51.100.99", Error()};
  }
  Result<std::string> GetOverIpv6(const std::string& url) override {
    asked_.push_back("compiled-in " + url);
    return {"2001:db8::99", Error()};
  }
  std::vector<std::string> asked_;

 private:
  std::map<std::string, std::string> replies_;
};

// With ip_echo and ipv6_echo each family asks its own list in order; a private answer is passed
// over for the next service.
TEST_F(UpdaterTest, EchoListsReplaceTheCompiledInEcho) {
  FakeDnspodApi token_api(kLogin);
  token_api.AddRecord("example.com", {.id = "6", .name = "home", .value = "1.1.1.1"});
  token_api.AddRecord("example.com",
                      {.id = "7", .name = "home", .value = "2001:db8::1", .type = "AAAA"});
  Endpoints endpoints = closedEndpoints();
  endpoints.record_api_base = token_api.Base();
  endpoints.public_ipv6_echo_url = "https://echo6.test/";
  ListedEchoes echo(*echo_, {{"https://a.test/", "192.168.1.2"},
                             {"https://b.test/", "203.0.113.7"},
                             {"https://c.test/", "2001:db8::7"}});
  Config config{.LoginToken = kLogin, .DomainList = {}};
  config.IpEcho = {"https://a.test/", "https://b.test/"};
  config.Ipv6Echo = {"https://c.test/"};
  config.DomainList = {{"example.com", "home", RecordType::kA},
                       {"example.com", "home", RecordType::kAAAA}};
  Updater updater(config, echo, logger_, endpoints, state_);

  EXPECT_THAT(runOnce(updater), ElementsAre(Refreshed("203.0.113.7", "home", "example.com"),
                                            Refreshed("2001:db8::7", "home", "example.com")));
  EXPECT_THAT(echo.asked_,
              ElementsAre("https://a.test/", "https://b.test/", "https://c.test/ over IPv6"));

  // Without the lists, the compiled-in services, as always.
  Config plain = config;
  plain.IpEcho.clear();
  plain.Ipv6Echo.clear();
  SharedRunState fresh;
  Updater compiled_in(plain, echo, logger_, endpoints, fresh);
  echo.asked_.clear();
  compiled_in.Run();
  EXPECT_THAT(echo.asked_,
              ElementsAre("compiled-in https://echo.test/", "compiled-in https://echo6.test/"));
}

}  // namespace
}  // namespace vantrel
