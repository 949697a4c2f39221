// `vantrelctl update` in-process: the daemon's run against the loopback fake of the record API
// (the echo a fixed address), with what it prints and its exit status.
#include "service/ctl/update_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "provider/address/ip_address.h"
#include "tests/service/log_lines.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::FakeDnspodApi;
using ::testing::IsEmpty;

constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";

class UpdateCommandTest : public ::testing::Test {
 protected:
  UpdateCommandTest() {
    HttpSettings settings;
    settings.timeout = std::chrono::seconds(5);
    settings.ca_file = testing::TestCaFile();
    client_.emplace(settings);
    api_.AddRecord("example.com", {.id = "7", .name = "home", .value = "198.51.100.4"});
    api_.AddRecord("example.com", {.id = "8", .name = "www", .value = "203.0.113.7"});
    config_.DomainList = {{"example.com", "home"}, {"example.com", "www"}};
  }

  // Runs the command with the echo answering `echo`; fills out_, log_, and returns the status.
  int run(Result<std::string> echo, bool dry_run) {
    testing::FixedEcho exchange(*client_, std::move(echo));
    out_.clear();
    log_.clear();
    CtlIo io{[this](std::string_view text) { out_ += text; },
             [](std::string_view text) { ADD_FAILURE() << "on standard error: " << text; }, false};
    Logger logger([this](std::string_view line) { log_.emplace_back(line.substr(20)); },
                  [] { return std::chrono::system_clock::now(); });
    return RunUpdate(
        config_, exchange, logger,
        Endpoints{.public_ip_echo_url = "https://echo.test/", .record_api_base = api_.Base()},
        dry_run, io);
  }

  std::vector<std::string> ddnsCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : api_.CallNames()) {
      if (call.starts_with("Record.Ddns")) calls.push_back(call);
    }
    return calls;
  }

  FakeDnspodApi api_{kLogin};
  std::optional<HttpClient> client_;
  Config config_{.LoginToken = kLogin, .DomainList = {}};
  std::string out_;
  std::vector<std::string> log_;
};

TEST_F(UpdateCommandTest, SetsWhatDiffersAndSaysWhatEachRecordHolds) {
  EXPECT_EQ(run({"203.0.113.7\n", {}}, false), kCtlFine);
  EXPECT_EQ(out_,
            "home.example.com set to 203.0.113.7 (was 198.51.100.4)\n"
            "www.example.com already holds 203.0.113.7\n");
  EXPECT_THAT(log_, ElementsAre(testing::Refreshed("203.0.113.7", "home", "example.com"),
                                testing::Refreshed("203.0.113.7", "www", "example.com")));
  EXPECT_THAT(ddnsCalls(), ElementsAre("Record.Ddns example.com"));
  EXPECT_EQ(api_.Value("example.com", "home"), "203.0.113.7");
}

TEST_F(UpdateCommandTest, DryRunSaysWhatWouldChangeAndSendsNoChange) {
  EXPECT_EQ(run({"203.0.113.7\n", {}}, true), kCtlProblems);
  EXPECT_EQ(out_,
            "would set home.example.com 198.51.100.4 \u2192 203.0.113.7\n"
            "www.example.com already holds 203.0.113.7\n");
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_THAT(ddnsCalls(), IsEmpty());
  EXPECT_EQ(api_.Value("example.com", "home"), "198.51.100.4");

  // Nothing to change: a dry run that finds every record holding the address is fine.
  EXPECT_EQ(run({"198.51.100.4\n", {}}, true), kCtlProblems);  // www would change
  config_.DomainList = {{"example.com", "www"}};
  EXPECT_EQ(run({"203.0.113.7\n", {}}, true), kCtlFine);
  EXPECT_THAT(ddnsCalls(), IsEmpty());
}

TEST_F(UpdateCommandTest, FailuresSayWhy) {
  config_.DomainList = {{"example.com", "home"}, {"example.com", "hom"}};
  api_.SetFailure("Record.Ddns", "example.com", FakeDnspodApi::Failure::kRefused);
  EXPECT_EQ(run({"203.0.113.7\n", {}}, false), kCtlProblems);
  EXPECT_EQ(out_,
            "home.example.com failed: DNSPod -15 " + std::string(FakeDnspodApi::kSecretMessage) +
                "\n"
                "hom.example.com failed: record not found: no A record named hom in example.com (A "
                "records there: home, www)\n");

  EXPECT_EQ(run({"", Error::Fail(ErrorKind::kNoAnswer, "Operation timed out", "28")}, false),
            kCtlProblems);
  EXPECT_EQ(out_, "address lookup failed: timed out after 10 s\n");
  EXPECT_EQ(run({"<html>sign in</html>", {}}, false), kCtlProblems);
  EXPECT_EQ(out_, "address lookup failed: ip not found\n");
}

// The value that the API lists for a record comes from outside: a line break or an escape
// sequence in it forges no line, whether the record is set or would be.
TEST_F(UpdateCommandTest, ListedValueCannotForgeALine) {
  api_.AddRecord("example.com",
                 {.id = "9",
                  .name = "mail",
                  .value = "198.51.100.4\n\x1b[1Awww.example.com already holds 203.0.113.7\r"});
  config_.DomainList = {{"example.com", "mail"}};
  // Cut, too: no address is longer.
  const std::string shown = "198.51.100.4[1Awww.example.com already holds ";
  EXPECT_EQ(run({"203.0.113.7\n", {}}, true), kCtlProblems);
  EXPECT_EQ(out_, "would set mail.example.com " + shown + " \u2192 203.0.113.7\n");
  EXPECT_EQ(run({"203.0.113.7\n", {}}, false), kCtlFine);
  EXPECT_EQ(out_, "mail.example.com set to 203.0.113.7 (was " + shown + ")\n");
}

// The echo answers `ipv4` to the IPv4 lookup and `ipv6` to the IPv6 one.
class FixedEchoes : public testing::FixedEcho {
 public:
  FixedEchoes(HttpExchange& target, Result<std::string> ipv4, Result<std::string> ipv6)
      : FixedEcho(target, std::move(ipv4)), ipv6_(std::move(ipv6)) {}
  Result<std::string> GetOverIpv6(const std::string&) override { return ipv6_; }

 private:
  Result<std::string> ipv6_;
};

class UpdateCommandRecordTypesTest : public UpdateCommandTest {
 protected:
  UpdateCommandRecordTypesTest() {
    api_.AddRecord("example.com",
                   {.id = "9", .name = "home", .value = "2001:DB8::7", .type = "AAAA"});
    config_.DomainList = {{"example.com", "home", RecordType::kAAAA},
                          {"example.com", "home", RecordType::kA}};
  }

  int run(Result<std::string> ipv4, Result<std::string> ipv6, bool dry_run) {
    FixedEchoes exchange(*client_, std::move(ipv4), std::move(ipv6));
    out_.clear();
    CtlIo io{[this](std::string_view text) { out_ += text; },
             [](std::string_view text) { ADD_FAILURE() << "on standard error: " << text; }, false};
    Logger logger([](std::string_view) {}, [] { return std::chrono::system_clock::now(); });
    return RunUpdate(config_, exchange, logger,
                     Endpoints{.public_ip_echo_url = "https://echo.test/",
                               .record_api_base = api_.Base(),
                               .public_ipv6_echo_url = "https://echo6.test/"},
                     dry_run, io);
  }
};

// Each type reports with its own address, A records first; an AAAA record holding another
// spelling of the address already holds it.
TEST_F(UpdateCommandRecordTypesTest, BothTypesAreReportedWithTheirOwnAddress) {
  EXPECT_EQ(run({"203.0.113.7\n", {}}, {"2001:db8::7\n", {}}, true), kCtlProblems);
  EXPECT_EQ(out_,
            "would set home.example.com 198.51.100.4 \u2192 203.0.113.7\n"
            "home.example.com already holds 2001:db8::7\n");

  EXPECT_EQ(run({"198.51.100.4\n", {}}, {"", Error::Fail("IPv6 address not found")}, true),
            kCtlProblems);
  EXPECT_EQ(out_,
            "home.example.com already holds 198.51.100.4\n"
            "IPv6 address lookup failed: IPv6 address not found\n");

  EXPECT_EQ(run({"198.51.100.4\n", {}}, {"2001:db8::7\n", {}}, true), kCtlFine);
  EXPECT_THAT(ddnsCalls(), IsEmpty());
}

// AAAA records of other hosts behind this one (ipv6_host): each gets the prefix of the IPv6
// address joined with its host's identifier, and says so, in the output and the log; the next
// run finds the address unchanged.
TEST_F(UpdateCommandRecordTypesTest, HostRecordsGetTheirOwnAddressOnThePrefix) {
  api_.AddRecord(
      "example.com",
      {.id = "10", .name = "nas", .value = "2001:db8:1::211:32ff:fe12:3456", .type = "AAAA"});
  api_.AddRecord("example.com",
                 {.id = "11", .name = "cam", .value = "2001:db8:0:2::10", .type = "AAAA"});
  DomainConfig nas{"example.com", "nas", RecordType::kAAAA};
  nas.Ipv6Host = ParseIpAddress("::211:32ff:fe12:3456");
  DomainConfig cam{"example.com", "cam", RecordType::kAAAA};
  cam.Ipv6Host = ParseIpAddress("::10");
  config_.DomainList = {{"example.com", "home", RecordType::kAAAA}, nas, cam};

  FixedEchoes exchange(*client_, {"203.0.113.7", {}}, {"2001:db8:0:2:abcd::7\n", {}});
  CtlIo io{[this](std::string_view text) { out_ += text; },
           [](std::string_view text) { ADD_FAILURE() << "on standard error: " << text; }, false};
  std::vector<std::string> log;
  Logger logger([&log](std::string_view line) { log.emplace_back(line.substr(20)); },
                [] { return std::chrono::system_clock::now(); });
  const Endpoints endpoints{.public_ip_echo_url = "https://echo.test/",
                            .record_api_base = api_.Base(),
                            .public_ipv6_echo_url = "https://echo6.test/"};
  EXPECT_EQ(RunUpdate(config_, exchange, logger, endpoints, false, io), kCtlFine);
  EXPECT_EQ(out_,
            "home.example.com set to 2001:db8:0:2:abcd::7 (was 2001:DB8::7)\n"
            "nas.example.com set to 2001:db8:0:2:211:32ff:fe12:3456 (was "
            "2001:db8:1::211:32ff:fe12:3456)\n"
            "cam.example.com already holds 2001:db8:0:2::10\n");
  EXPECT_THAT(
      log, ElementsAre(testing::Refreshed("2001:db8:0:2:abcd::7", "home", "example.com"),
                       testing::Refreshed("2001:db8:0:2:211:32ff:fe12:3456", "nas", "example.com"),
                       testing::Refreshed("2001:db8:0:2::10", "cam", "example.com")));
  EXPECT_EQ(api_.Stored("example.com", "nas", "AAAA").value, "2001:db8:0:2:211:32ff:fe12:3456");
  EXPECT_EQ(api_.Stored("example.com", "cam", "AAAA").value, "2001:db8:0:2::10");
}

}  // namespace
}  // namespace vantrel
