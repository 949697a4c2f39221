// `vantrelctl update` beside a running service that keeps the same records: the service's runs
// (the daemon's Updater with its runtime directory, on a manual clock) and the command's run
// against one loopback fake of the record API, the command seeing another address than the
// service, as it does from a shell whose proxy leads elsewhere.
#include "service/ctl/beside_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/ctl/update_command.h"
#include "service/service_presence.h"
#include "service/updater.h"
#include "tests/service/log_lines.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/manual_clock.h"
#include "tests/testing/temp_dir.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Refreshed;
using testing::Unchanged;

constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";
constexpr char kServiceIp[] = "203.0.113.7";
constexpr char kShellIp[] = "198.51.100.9";

TEST(ServicePresenceTest, TheCommandFindsTheRecordsTheServiceKeeps) {
  const testing::TempDir dir;
  const Config service{.LoginToken = kLogin,
                       .DomainList = {{"example.com", "home"},
                                      {"example.com", "@"},
                                      {"example.net", "www", RecordType::kAAAA}}};
  Config command{.LoginToken = kLogin,
                 .DomainList = {{"example.net", "www"},
                                {"example.com", "@"},
                                {"example.net", "www", RecordType::kAAAA},
                                {"example.com", "@"}}};
  EXPECT_THAT(RecordsKeptByService(dir.path().string(), command), IsEmpty());
  ASSERT_TRUE(AnnounceServiceRecords(dir.path().string(), service).ok());
  // The A record of www.example.net is not the service's; duplicates are named once.
  EXPECT_THAT(RecordsKeptByService(dir.path().string(), command),
              ElementsAre("example.com", "www.example.net (AAAA)"));
  command.DomainList = {{"example.org", "home"}};
  EXPECT_THAT(RecordsKeptByService(dir.path().string(), command), IsEmpty());
  EXPECT_EQ(BesideTheService(dir.path().string(), command, false), "");
  EXPECT_FALSE(std::filesystem::exists(CheckRequestFile(dir.path().string())));
}

class BesideServiceTest : public ::testing::Test {
 protected:
  BesideServiceTest() {
    HttpSettings settings;
    settings.timeout = std::chrono::seconds(5);
    settings.ca_file = testing::TestCaFile();
    client_.emplace(settings);
    api_.AddRecord("example.com", {.id = "7", .name = "home", .value = "192.0.2.1"});
    api_.AddRecord("example.com", {.id = "8", .name = "www", .value = "192.0.2.1"});
    config_.DomainList = {{"example.com", "home"}, {"example.com", "www"}};
    EXPECT_TRUE(AnnounceServiceRecords(directory(), config_).ok());
  }

  std::string directory() const { return dir_.path().string(); }
  Endpoints endpoints() const {
    return {.public_ip_echo_url = "https://echo.test/", .record_api_base = api_.Base()};
  }

  // One run of the service; its log lines without their prefix.
  std::vector<std::string> ServiceRun() {
    lines_.clear();
    service_->Run();
    return lines_;
  }

  // The command's run, seeing kShellIp; its exit status, with out_ and err_ filled.
  int Command(bool dry_run) {
    testing::FixedEcho echo(*client_, {std::string(kShellIp) + "\n", Error()});
    out_.clear();
    err_.clear();
    CtlIo io{[this](std::string_view text) { out_ += text; },
             [this](std::string_view text) { err_ += text; }, false};
    Logger logger([](std::string_view) {}, [] { return std::chrono::system_clock::now(); });
    return RunUpdate(config_, echo, logger, endpoints(), dry_run, io, directory());
  }

  const testing::TempDir dir_;
  testing::FakeDnspodApi api_{kLogin};
  std::optional<HttpClient> client_;
  Config config_{.LoginToken = kLogin, .DomainList = {}};
  testing::ManualClock clock_;
  std::vector<std::string> lines_;
  Logger logger_{[this](std::string_view line) { lines_.emplace_back(line.substr(20)); },
                 [] { return std::chrono::system_clock::now(); }};
  std::optional<testing::FixedEcho> service_echo_;
  SharedRunState state_;
  std::optional<Updater> service_;
  std::string out_;
  std::string err_;

  void SetUp() override {
    service_echo_.emplace(*client_, Result<std::string>{std::string(kServiceIp) + "\n", Error()});
    service_.emplace(config_, *service_echo_, logger_, endpoints(), state_, nullptr, false, &clock_,
                     CheckRequestFile(directory()));
  }
};

// The command changes the records to the address it sees and says that the service keeps them;
// the service, asked to check, puts its own address back at its next run, not an hour later.
TEST_F(BesideServiceTest, TheServicePutsBackWhatTheCommandChanged) {
  EXPECT_THAT(ServiceRun(), ElementsAre(Refreshed(kServiceIp, "home", "example.com"),
                                        Refreshed(kServiceIp, "www", "example.com")));
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_THAT(ServiceRun(), ElementsAre(Unchanged(kServiceIp)));

  EXPECT_EQ(Command(false), kCtlFine);
  EXPECT_EQ(api_.Value("example.com", "home"), kShellIp);
  EXPECT_EQ(err_,
            "the vantrel service keeps home.example.com and www.example.com too and was asked to "
            "check them at its next run (within 30 s): where it sees another address, it puts "
            "that one back\n");

  clock_.Advance(std::chrono::seconds(30));
  EXPECT_THAT(ServiceRun(), ElementsAre(Refreshed(kServiceIp, "home", "example.com"),
                                        Refreshed(kServiceIp, "www", "example.com")));
  EXPECT_EQ(api_.Value("example.com", "home"), kServiceIp);
  EXPECT_EQ(api_.Value("example.com", "www"), kServiceIp);
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_THAT(ServiceRun(), ElementsAre(Unchanged(kServiceIp)));
}

// A dry run changed nothing: it says that the service keeps the records, and asks for no check.
TEST_F(BesideServiceTest, ADryRunAsksForNoCheck) {
  ServiceRun();
  EXPECT_EQ(Command(true), kCtlProblems);
  EXPECT_EQ(err_,
            "the vantrel service keeps home.example.com and www.example.com too; it checks them "
            "again at its next check ('recheck', hourly by default)\n");
  EXPECT_FALSE(std::filesystem::exists(CheckRequestFile(directory())));
  const std::size_t calls = api_.CallNames().size();
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_THAT(ServiceRun(), ElementsAre(Unchanged(kServiceIp)));
  EXPECT_EQ(api_.CallNames().size(), calls);
}

}  // namespace
}  // namespace vantrel
