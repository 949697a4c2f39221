// Records of one name on several lines, and several values on one line, through API 3.0: which
// record a search finds for each choice (line, line id, record id, none), what it says when there
// is none, and that ModifyDynamicDNS goes to that record alone. Against the loopback fake of the
// endpoint (tests/fakes/tencentcloud_api.py), which lists records in the order it was given them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "provider/tencentcloud/tencentcloud_api.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_tencentcloud_api.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using vantrel::testing::FailsAs;
using vantrel::testing::FakeTencentCloudApi;
using vantrel::testing::IsOk;

constexpr char kSecretId[] = "AKIDvantrelLinesTest000000000000000";
constexpr char kSecretKey[] = "vantrel-lines-secret-key-0123456789";
// The fake's ids, given in order from this one on.
constexpr long long kFirstId = 1376209877;

std::string id(int index) { return std::to_string(kFirstId + index); }

class TencentCloudRecordLinesTest : public ::testing::Test {
 protected:
  TencentCloudRecordLinesTest() {
    HttpSettings settings;
    settings.timeout = std::chrono::seconds(5);
    client_.emplace(settings);
  }

  void SetUp() override { ASSERT_TRUE(api_.ready()) << api_.StartError(); }

  TencentCloudApi records() {
    const Result<ApiEndpoint> endpoint = ParseApiEndpoint(api_.Origin());
    EXPECT_THAT(endpoint.error, IsOk());
    return TencentCloudApi(kSecretId, kSecretKey, endpoint.value, *client_, WallClockSeconds);
  }

  // The value of the record at `index` as the API now lists it.
  std::string valueAt(int index) {
    const Result<FoundRecord> found =
        records().FindRecord("example.com", "www", "A", {.record_id = id(index)});
    EXPECT_THAT(found.error, IsOk());
    return found.value.value;
  }

  // www: one record on 电信, two values on 默认, one on 联通; an AAAA record on 默认.
  FakeTencentCloudApi api_{
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records =
           {{.domain = "example.com",
             .name = "www",
             .value = "192.0.2.1",
             .line = "电信",
             .line_id = "10=0"},
            {.domain = "example.com", .name = "www", .value = "192.0.2.2"},
            {.domain = "example.com", .name = "www", .value = "192.0.2.3"},
            {.domain = "example.com",
             .name = "www",
             .value = "192.0.2.4",
             .line = "联通",
             .line_id = "10=1"},
            {.domain = "example.com", .name = "www", .value = "2001:db8::5", .type = "AAAA"}},
       .failures = {}}};
  std::optional<HttpClient> client_;
};

TEST_F(TencentCloudRecordLinesTest, EachChoiceFindsItsRecord) {
  const std::vector<RecordPlace> alike = {
      {id(0), "电信"}, {id(1), "默认"}, {id(2), "默认"}, {id(3), "联通"}};
  const struct {
    const char* what;
    RecordChoice choice;
    int index;
  } cases[] = {
      {"none: the first listed", {}, 0},
      {"a line", {.line = "联通"}, 3},
      {"a line with two values: the first listed there", {.line = "默认"}, 1},
      {"a line's id", {.line_id = "10=1"}, 3},
      {"a record's id", {.record_id = id(2)}, 2},
  };
  TencentCloudApi client = records();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<FoundRecord> found = client.FindRecord("example.com", "www", "A", c.choice);
    ASSERT_THAT(found.error, IsOk());
    EXPECT_EQ(found.value.id, id(c.index));
    EXPECT_EQ(found.value.value, "192.0.2." + std::to_string(c.index + 1));
    EXPECT_EQ(found.value.alike, alike);
  }
  // One list a search, asked for the name and type alone whatever the choice.
  EXPECT_EQ(api_.Count("DescribeRecordList"), 5);
  for (const FakeTencentCloudApi::Call& call : api_.Calls()) {
    EXPECT_EQ(call.body, R"({"Domain":"example.com","Subdomain":"www","RecordType":"A"})");
  }
}

TEST_F(TencentCloudRecordLinesTest, NoRecordOfTheChoiceIsNotFoundWithWhatThereIs) {
  const struct {
    const char* what;
    std::string name, type;
    RecordChoice choice;
    std::string message;
  } cases[] = {
      {"a line without a record",
       "www",
       "A",
       {.line = "境外"},
       "record not found: no A record named www on line 境外 in example.com (lines there: 电信, "
       "默认, 联通)"},
      {"a line id without a record",
       "www",
       "A",
       {.line_id = "3=0"},
       "record not found: no A record named www on line id 3=0 in example.com (line ids there: "
       "10=0, 0, 10=1)"},
      {"the id of the name's AAAA record",
       "www",
       "A",
       {.record_id = id(4)},
       "record not found: no A record named www with id " + id(4) +
           " in example.com (ids there: " + id(0) + " on 电信, " + id(1) + " on 默认, " + id(2) +
           " on 默认, " + id(3) + " on 联通)"},
      {"a name without records",
       "ftp",
       "A",
       {.line = "电信"},
       "record not found: no A record named ftp on line 电信 in example.com"},
  };
  TencentCloudApi client = records();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Error error = client.FindRecord("example.com", c.name, c.type, c.choice).error;
    EXPECT_TRUE(error.IsNotFound());
    EXPECT_EQ(error.Message(), c.message);
  }
}

// The change names the record chosen, with its own line and line id; the others keep their
// values.
TEST_F(TencentCloudRecordLinesTest, AChangeTouchesTheChosenRecordAlone) {
  TencentCloudApi client = records();
  const Result<FoundRecord> found = client.FindRecord("example.com", "www", "A", {.line = "联通"});
  ASSERT_THAT(found.error, IsOk());
  ASSERT_THAT(client.SetRecord("example.com", found.value, "203.0.113.7"), IsOk());
  const std::vector<FakeTencentCloudApi::Call> calls = api_.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().action, "ModifyDynamicDNS");
  EXPECT_THAT(calls.back().body, HasSubstr(R"("RecordId":)" + id(3) +
                                           R"(,"RecordLine":"联通","RecordLineId":"10=1")"));
  EXPECT_EQ(valueAt(3), "203.0.113.7");
  for (int index : {0, 1, 2}) EXPECT_EQ(valueAt(index), "192.0.2." + std::to_string(index + 1));

  const Result<FoundRecord> second =
      client.FindRecord("example.com", "www", "A", {.record_id = id(2)});
  ASSERT_THAT(second.error, IsOk());
  ASSERT_THAT(client.SetRecord("example.com", second.value, "203.0.113.8"), IsOk());
  EXPECT_EQ(valueAt(2), "203.0.113.8");
  EXPECT_EQ(valueAt(1), "192.0.2.2");
}

}  // namespace
}  // namespace vantrel
