// `vantrelctl update` over a name with records on several lines and several values on one line,
// through both record APIs (loopback fakes of the token API and of API 3.0): the record that the
// section chooses changes and no other, a choice with no record fails saying which lines there
// are, and without a choice the first record listed changes as it always has, with a note that
// there were others.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provider/tencentcloud/tencentcloud_api.h"
#include "service/ctl/update_command.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/fake_tencentcloud_api.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using testing::FakeDnspodApi;
using testing::FakeTencentCloudApi;

constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";
constexpr char kSecretId[] = "AKIDvantrelLinesUpdate0000000000000";
constexpr char kSecretKey[] = "vantrel-lines-update-secret-0123456";
constexpr char kAddress[] = "203.0.113.7";

// A record of www in example.com as both fakes are given it.
struct ZoneRecord {
  std::string value;
  std::string line;
  std::string line_id;
};

enum class Api { kToken, kApiKey };

class RecordLinesUpdateTest : public ::testing::TestWithParam<Api> {
 protected:
  RecordLinesUpdateTest() {
    HttpSettings settings;
    settings.timeout = std::chrono::seconds(5);
    settings.ca_file = testing::TestCaFile();
    client_.emplace(settings);
  }

  // Makes the zone anew: the records of www, in listed order, in a new fake of the API under
  // test.
  void Zone(const std::vector<ZoneRecord>& zone) {
    zone_ = zone;
    dnspod_.emplace(kLogin);
    api3_.reset();
    std::vector<FakeTencentCloudApi::Record> records;
    for (std::size_t i = 0; i < zone.size(); ++i) {
      dnspod_->AddRecord("example.com", {.id = id(i),
                                         .name = "www",
                                         .value = zone[i].value,
                                         .line = zone[i].line,
                                         .line_id = zone[i].line_id});
      records.push_back({.domain = "example.com",
                         .name = "www",
                         .value = zone[i].value,
                         .line = zone[i].line,
                         .line_id = zone[i].line_id});
    }
    if (GetParam() == Api::kApiKey) {
      api3_.emplace(FakeTencentCloudApi::Options{
          .secret_id = kSecretId, .secret_key = kSecretKey, .records = records, .failures = {}});
      ASSERT_TRUE(api3_->ready()) << api3_->StartError();
    }
  }

  // The id of the zone's record at `index`, as the fake under test gives it.
  std::string id(std::size_t index) const {
    if (GetParam() == Api::kToken) return std::to_string(31 + index);
    return std::to_string(1376209877 + index);
  }

  // One `vantrelctl update` of www with the record section's `line`, `line_id` and
  // `record_id` taken from `choice`; fills out_ and returns the exit status.
  int update(const RecordChoice& choice, bool dry_run = false) {
    DomainConfig record{"example.com", "www"};
    record.Line = choice.line;
    record.LineId = choice.line_id;
    record.RecordId = choice.record_id;
    Config config;
    if (GetParam() == Api::kToken) {
      config.LoginToken = kLogin;
    } else {
      config.SecretId = kSecretId;
      config.SecretKey = kSecretKey;
    }
    config.DomainList = {record};
    testing::FixedEcho exchange(*client_, Result<std::string>{std::string(kAddress) + "\n", {}});
    out_.clear();
    CtlIo io{[this](std::string_view text) { out_ += text; }, [](std::string_view) {}, false};
    Logger logger([](std::string_view) {}, [] { return std::chrono::system_clock::now(); });
    Endpoints endpoints{.public_ip_echo_url = "https://echo.test/",
                        .record_api_base = dnspod_->Base()};
    if (api3_) endpoints.api3_origin = api3_->Origin();
    return RunUpdate(config, exchange, logger, endpoints, dry_run, io);
  }

  // The values of the zone's records as the API now holds them, in listed order.
  std::vector<std::string> values() {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < zone_.size(); ++i) {
      if (GetParam() == Api::kToken) {
        values.push_back(dnspod_->ValueOf("example.com", id(i)));
        continue;
      }
      const Result<ApiEndpoint> endpoint = ParseApiEndpoint(api3_->Origin());
      TencentCloudApi records(kSecretId, kSecretKey, endpoint.value, *client_, WallClockSeconds);
      values.push_back(
          records.FindRecord("example.com", "www", "A", {.record_id = id(i)}).value.value);
    }
    return values;
  }

  // The changes sent, and the lists asked for.
  int count(bool changes) const {
    if (GetParam() == Api::kApiKey) {
      return api3_->Count(changes ? "ModifyDynamicDNS" : "DescribeRecordList");
    }
    int count = 0;
    for (const std::string& call : dnspod_->CallNames()) {
      count += call.starts_with(changes ? "Record.Ddns" : "Record.List") ? 1 : 0;
    }
    return count;
  }

  // The values of the zone with the record at `changed` holding the address.
  std::vector<std::string> withChanged(std::size_t changed) const {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < zone_.size(); ++i) {
      values.push_back(i == changed ? kAddress : zone_[i].value);
    }
    return values;
  }

  std::optional<HttpClient> client_;
  std::optional<FakeDnspodApi> dnspod_;
  std::optional<FakeTencentCloudApi> api3_;
  std::vector<ZoneRecord> zone_;
  std::string out_;
};

// One name on three lines, and two values on one of them.
const std::vector<ZoneRecord> kFourRecords = {{"192.0.2.1", "电信", "10=0"},
                                              {"192.0.2.2", "默认", "0"},
                                              {"192.0.2.3", "默认", "0"},
                                              {"192.0.2.4", "联通", "10=1"}};

TEST_P(RecordLinesUpdateTest, TheChosenRecordChangesAndNoOther) {
  const struct {
    const char* what;
    RecordChoice choice;
    std::size_t changed;
    bool note;  // the line under the record's: the first of two on 默认
  } cases[] = {
      {"a line", {.line = "联通"}, 3, false},
      {"a line's id", {.line_id = "10=0"}, 0, false},
      {"a line with two values: the first there, with a note", {.line = "默认"}, 1, true},
      {"the other value on that line, by its id", {.record_id = id(2)}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Zone(kFourRecords);
    EXPECT_EQ(update(c.choice), kCtlFine);
    std::string expected = "www.example.com set to " + std::string(kAddress) + " (was " +
                           kFourRecords[c.changed].value + ")\n";
    if (c.note) {
      expected += "www.example.com has 2 A records on 默认 (ids " + id(1) + ", " + id(2) +
                  "); the first listed there, " + id(1) +
                  ", was changed; set record_id = to choose\n";
    }
    EXPECT_EQ(out_, expected);
    EXPECT_EQ(count(true), 1);
    EXPECT_EQ(count(false), 1);
    EXPECT_EQ(values(), withChanged(c.changed));
  }
}

// Without a choice the first record listed changes, with the same requests as ever; the output
// says there were others, and how to choose. A dry run says the same of what it would do.
TEST_P(RecordLinesUpdateTest, WithoutAChoiceTheFirstListedChangesWithANote) {
  Zone(kFourRecords);
  const std::string note =
      "www.example.com has 4 A records (lines 电信, 默认, 联通); the first listed, on 电信, ";
  EXPECT_EQ(update({}, true), kCtlProblems);
  EXPECT_EQ(out_, "would set www.example.com 192.0.2.1 \u2192 203.0.113.7\n" + note +
                      "would be changed; set line = to choose\n");
  EXPECT_EQ(count(true), 0);

  EXPECT_EQ(update({}), kCtlFine);
  EXPECT_EQ(out_, "www.example.com set to 203.0.113.7 (was 192.0.2.1)\n" + note +
                      "was changed; set line = to choose\n");
  EXPECT_EQ(values(), withChanged(0));
  EXPECT_EQ(count(true), 1);

  EXPECT_EQ(update({}), kCtlFine);
  EXPECT_EQ(out_, "www.example.com already holds 203.0.113.7\n" + note +
                      "already holds the address; set line = to choose\n");
  EXPECT_EQ(count(true), 1);

  // Three records on three lines: the words of the configuration's manual.
  Zone({kFourRecords[0], kFourRecords[1], kFourRecords[3]});
  EXPECT_EQ(update({}), kCtlFine);
  EXPECT_EQ(out_,
            "www.example.com set to 203.0.113.7 (was 192.0.2.1)\n"
            "www.example.com has 3 A records (lines 电信, 默认, 联通); the first listed, on 电信, "
            "was changed; set line = to choose\n");

  // Alone on its line and in its name: nothing more to say.
  Zone({kFourRecords[1]});
  EXPECT_EQ(update({}), kCtlFine);
  EXPECT_EQ(out_, "www.example.com set to 203.0.113.7 (was 192.0.2.2)\n");
}

TEST_P(RecordLinesUpdateTest, AChoiceWithoutARecordFailsNamingTheLinesThere) {
  Zone({kFourRecords[1], kFourRecords[3]});
  EXPECT_EQ(update({.line = "电信"}), kCtlProblems);
  EXPECT_EQ(out_,
            "www.example.com failed: record not found: no A record named www on line 电信 in "
            "example.com (lines there: 默认, 联通)\n");
  EXPECT_EQ(update({.record_id = "7"}), kCtlProblems);
  EXPECT_EQ(out_,
            "www.example.com failed: record not found: no A record named www with id 7 in "
            "example.com (ids there: " +
                id(0) + " on 默认, " + id(1) + " on 联通)\n");
  EXPECT_EQ(count(true), 0);
  EXPECT_EQ(values(), (std::vector<std::string>{"192.0.2.2", "192.0.2.4"}));
}

INSTANTIATE_TEST_SUITE_P(BothApis, RecordLinesUpdateTest,
                         ::testing::Values(Api::kToken, Api::kApiKey),
                         [](const ::testing::TestParamInfo<Api>& param) {
                           return param.param == Api::kToken ? "TokenApi" : "Api3";
                         });

}  // namespace
}  // namespace vantrel
