/*
 * Checks the requests built for DescribeRecordList and ModifyDynamicDNS without sending them.
 * ParseApiEndpoint turns an origin into the URL base and the host to sign; a builder then combines
 * it with the key, a timestamp and the call's data into URL, headers and body, or an error.
 * Because the timestamp is passed in, results are reproducible and can be compared byte for byte.
 * Some tests rely on the header order, X-TC-Action first and Authorization last.
 */
#include "provider/tencentcloud/api_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "provider/tencentcloud/tc3_signature.h"
#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using vantrel::testing::FailsWith;
using vantrel::testing::IsOk;

// The literal signatures below are computed with this key, and the expected Credential contains
// the id, so changing either constant means working out those texts anew.
constexpr char kSecretId[] = "AKIDvantrelTestKey0000000000000000";
constexpr char kSecretKey[] = "vantrel-test-secret-key-0123456789";
constexpr ApiKey kKey{.secret_id = kSecretId, .secret_key = kSecretKey};
const std::string kDefaultLine = "\xE9\xBB\x98\xE8\xAE\xA4";  // 默认
// The published origins that the release builds use (cmake/ProjectOptions.cmake).
constexpr std::string_view kOriginChina = "https://dnspod.tencentcloudapi.com";
constexpr std::string_view kOriginInternational = "https://dnspod.intl.tencentcloudapi.com";

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed parse marks
// the test as failed, and the caller goes on with the value that came back.
ApiEndpoint endpoint(std::string_view origin) {
  Result<ApiEndpoint> parsed = ParseApiEndpoint(origin);
  EXPECT_THAT(parsed.error, IsOk()) << origin;
  return parsed.value;
}

TEST(ApiEndpointTest, TakesAnOriginAndSignsItsAuthority) {
  const struct {
    std::string_view origin;
    std::string_view kept;
    std::string_view host;
  } cases[] = {
      {kOriginChina, "https://dnspod.tencentcloudapi.com", "dnspod.tencentcloudapi.com"},
      {kOriginInternational, "https://dnspod.intl.tencentcloudapi.com",
       "dnspod.intl.tencentcloudapi.com"},
      {"https://dnspod.tencentcloudapi.com/", "https://dnspod.tencentcloudapi.com",
       "dnspod.tencentcloudapi.com"},
      {"http://127.0.0.1:41234", "http://127.0.0.1:41234", "127.0.0.1:41234"},
      {"http://[::1]:8080/", "http://[::1]:8080", "[::1]:8080"},
  };
  for (const auto& c : cases) {
    const ApiEndpoint parsed = endpoint(c.origin);
    EXPECT_EQ(parsed.origin, c.kept);
    EXPECT_EQ(parsed.host, c.host);
  }
}

TEST(ApiEndpointTest, RefusesWhatIsNotAnOrigin) {
  // One trailing slash is accepted above, but a double one or a path is not. Ports 0 and 65536 lie
  // just outside the range 1 to 65535. The last row holds a line break, which in a header value
  // would begin a new header line.
  for (const std::string_view origin :
       {"", "dnspod.tencentcloudapi.com", "ftp://dnspod.tencentcloudapi.com", "https://",
        "https:///", "https://dnspod.tencentcloudapi.com/v3",
        "https://dnspod.tencentcloudapi.com//", "https://user@dnspod.tencentcloudapi.com",
        "https://dnspod.tencentcloudapi.com?a=b", "https://dnspod.tencentcloudapi.com#x",
        "https://dnspod.tencentcloudapi.com:", "https://dnspod.tencentcloudapi.com:0",
        "https://dnspod.tencentcloudapi.com:65536", "https://dnspod.tencentcloudapi.com:443x",
        "https://dnspod tencentcloudapi.com", "https://[]:80", "https://[::1", "https://[::1]x",
        "http://127.0.0.1:41234\r\nX: y"}) {
    EXPECT_FALSE(ParseApiEndpoint(origin).error.ok()) << origin;
  }
}

// The whole request, with an Authorization computed apart from this code (Python's hashlib and
// hmac, by the script at the end of tc3_signature_test.cc).
TEST(ApiRequestTest, DescribesTheRecordsOfOneNameAndType) {
  // 1700000000 is 22:13:20 UTC on 2023-11-14, and the date in the Credential is that UTC date.
  const Result<ApiRequest> request =
      BuildDescribeRecordList(endpoint(kOriginChina), kKey, 1700000000, "example.com", "home", "A");
  ASSERT_THAT(request.error, IsOk());
  EXPECT_EQ(request.value.url, "https://dnspod.tencentcloudapi.com/");
  EXPECT_EQ(request.value.body, R"({"Domain":"example.com","Subdomain":"home","RecordType":"A"})");
  // ElementsAre fixes the order too. Host is signed but not listed, because the HTTP client
  // derives it from the URL; the two must agree. The signature also covers the body, so reordering
  // its keys would change the last header.
  EXPECT_THAT(
      request.value.headers,
      ElementsAre(
          Pair("X-TC-Action", "DescribeRecordList"), Pair("X-TC-Version", "2021-03-23"),
          Pair("X-TC-Timestamp", "1700000000"),
          Pair("Content-Type", "application/json; charset=utf-8"),
          Pair("Authorization",
               "TC3-HMAC-SHA256 Credential=AKIDvantrelTestKey0000000000000000/2023-11-14/"
               "dnspod/tc3_request, SignedHeaders=content-type;host;x-tc-action, "
               "Signature=89834f6723842252de6639356c9c2cfb29bc9e840074eb92c4685aa9e0abec62")));
}

// The international endpoint is another host, and the host is signed.
TEST(ApiRequestTest, SignsTheInternationalHost) {
  // Key, time and data equal those of the test above, since an omitted record type means "A"; only
  // the host differs.
  const Result<ApiRequest> request = BuildDescribeRecordList(endpoint(kOriginInternational), kKey,
                                                             1700000000, "example.com", "home");
  ASSERT_THAT(request.error, IsOk());
  EXPECT_EQ(request.value.url, "https://dnspod.intl.tencentcloudapi.com/");
  EXPECT_THAT(
      request.value.headers.back().second,
      HasSubstr("Signature=f4aa2c653c4dde56329b56b1a510027d61501ccfbab96266d212270070597c25"));
}

// A loopback origin signs "127.0.0.1:<port>", which is what an HTTP client sends as Host.
TEST(ApiRequestTest, SignsTheLoopbackAuthorityWithItsPort) {
  const std::string body = R"({"Domain":"example.com","Subdomain":"home","RecordType":"A"})";
  const Result<ApiRequest> request = BuildDescribeRecordList(
      endpoint("http://127.0.0.1:41234"), kKey, 1700000000, "example.com", "home");
  ASSERT_THAT(request.error, IsOk());
  EXPECT_EQ(request.value.url, "http://127.0.0.1:41234/");
  // The expected value comes from Tc3Authorization itself, so this checks that the host goes in
  // with its port. Whether the algorithm is right is settled by the literal signatures above.
  const Result<std::string> expected = Tc3Authorization(kSecretId, kSecretKey,
                                                        {.host = "127.0.0.1:41234",
                                                         .service = "dnspod",
                                                         .action = "DescribeRecordList",
                                                         .payload = body,
                                                         .timestamp = 1700000000});
  ASSERT_THAT(expected.error, IsOk());
  EXPECT_EQ(request.value.headers.back(),
            std::make_pair(std::string("Authorization"), expected.value));
}

TEST(ApiRequestTest, ModifiesTheFoundRecord) {
  // RecordId is text in the change but a bare number in the JSON, while RecordLineId stays a
  // string, as "10=1" requires. An empty line id drops its key, but an empty RecordLine is still
  // sent. The key is "SubDomain" here and "Subdomain" in DescribeRecordList. The ttl "012" stays
  // out: a JSON number has no leading zero.
  const struct {
    DynamicDnsChange change;
    std::string body;
  } cases[] = {
      {{.domain = "example.com",
        .sub_domain = "home",
        .record_id = "1376209877",
        .record_line = kDefaultLine,
        .record_line_id = "0",
        .value = "203.0.113.7"},
       R"({"Domain":"example.com","SubDomain":"home","RecordId":1376209877,"RecordLine":")" +
           kDefaultLine + R"(","RecordLineId":"0","Value":"203.0.113.7"})"},
      // No line id: the line's name alone, which the call requires anyway.
      {{.domain = "example.com",
        .sub_domain = "@",
        .record_id = "0",
        .record_line = kDefaultLine,
        .record_line_id = "",
        .value = "198.51.100.1"},
       R"({"Domain":"example.com","SubDomain":"@","RecordId":0,"RecordLine":")" + kDefaultLine +
           R"(","Value":"198.51.100.1"})"},
      // The listed TTL goes back, so that the change keeps it; one that is no decimal number
      // stays out.
      {{.domain = "example.com",
        .sub_domain = "home",
        .record_id = "7",
        .record_line = kDefaultLine,
        .record_line_id = "",
        .value = "2001:db8::7",
        .ttl = "120"},
       R"({"Domain":"example.com","SubDomain":"home","RecordId":7,"RecordLine":")" + kDefaultLine +
           R"(","Value":"2001:db8::7","Ttl":120})"},
      {{.domain = "example.com",
        .sub_domain = "home",
        .record_id = "7",
        .record_line = kDefaultLine,
        .record_line_id = "",
        .value = "2001:db8::7",
        .ttl = "012"},
       R"({"Domain":"example.com","SubDomain":"home","RecordId":7,"RecordLine":")" + kDefaultLine +
           R"(","Value":"2001:db8::7"})"},
      // Texts are escaped, never cut or passed raw.
      {{.domain = "ex\"ample.com",
        .sub_domain = "a\\b",
        .record_id = "7",
        .record_line = "",
        .record_line_id = "10=1",
        .value = "x\ny"},
       R"({"Domain":"ex\"ample.com","SubDomain":"a\\b","RecordId":7,"RecordLine":"","RecordLineId":"10=1","Value":"x\ny"})"},
  };
  for (const auto& c : cases) {
    const Result<ApiRequest> request =
        BuildModifyDynamicDns(endpoint(kOriginChina), kKey, 1700000000, c.change);
    ASSERT_THAT(request.error, IsOk());
    EXPECT_EQ(request.value.body, c.body);
    EXPECT_THAT(request.value.headers.front(), Pair("X-TC-Action", "ModifyDynamicDNS"));
  }
}

TEST(ApiRequestTest, RefusesARecordIdThatIsNoWholeNumber) {
  // The id is written into the JSON without quotes, so it is checked first: an empty one would
  // leave the key without a value. "1e3" is a valid JSON number but is refused too, as only plain
  // digits pass.
  for (const std::string_view id : {"", "12a", "012", "-1", "1.0", "1e3", " 1"}) {
    const Result<ApiRequest> request = BuildModifyDynamicDns(
        endpoint(kOriginChina), kKey, 1700000000,
        {.domain = "example.com", .sub_domain = "home", .record_id = id, .value = "203.0.113.7"});
    EXPECT_THAT(request.error, FailsWith("the record id is not a whole number")) << id;
  }
}

// The key may serve only to compute the signature. The id, by contrast, stands openly in the
// Credential part of Authorization.
TEST(ApiRequestTest, NoPartOfARequestHoldsTheSecretKey) {
  const Result<ApiRequest> list =
      BuildDescribeRecordList(endpoint(kOriginChina), kKey, 1700000000, "example.com", "home");
  const Result<ApiRequest> change = BuildModifyDynamicDns(
      endpoint(kOriginChina), kKey, 1700000000,
      {.domain = "example.com", .sub_domain = "home", .record_id = "1", .value = "203.0.113.7"});
  for (const Result<ApiRequest>* request : {&list, &change}) {
    ASSERT_THAT(request->error, IsOk());
    EXPECT_THAT(request->value.url, Not(HasSubstr(kSecretKey)));
    EXPECT_THAT(request->value.body, Not(HasSubstr(kSecretKey)));
    for (const auto& [name, value] : request->value.headers) {
      EXPECT_THAT(value, Not(HasSubstr(kSecretKey))) << name;
    }
  }
}

}  // namespace
}  // namespace vantrel
