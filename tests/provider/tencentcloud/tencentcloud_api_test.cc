// The API 3.0 record client through the record-API seam, over the real HTTP client, against the
// loopback fake of the endpoint (tests/fakes/tencentcloud_api.py), which checks every signature
// with its own code.
#include "provider/tencentcloud/tencentcloud_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/closed_port.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_tencentcloud_api.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vantrel::testing::FailsAs;
using vantrel::testing::FakeTencentCloudApi;
using vantrel::testing::IsOk;

constexpr char kSecretId[] = "AKIDvantrelClientTest00000000000000";
constexpr char kSecretKey[] = "vantrel-client-secret-key-012345678";

class TencentCloudApiTest : public ::testing::Test {
 protected:
  TencentCloudApiTest() {
    HttpSettings settings;
    settings.timeout = std::chrono::seconds(5);
    client_.emplace(settings);
  }

  // A client of `api` signing with `secret_key` and a clock `skew` seconds off.
  TencentCloudApi clientOf(const FakeTencentCloudApi& api, std::string secret_key = kSecretKey,
                           std::int64_t skew = 0) {
    const Result<ApiEndpoint> endpoint = ParseApiEndpoint(api.Origin());
    EXPECT_THAT(endpoint.error, IsOk());
    return TencentCloudApi(kSecretId, std::move(secret_key), endpoint.value, *client_,
                           [skew] { return WallClockSeconds() + skew; });
  }

  std::optional<HttpClient> client_;
};

TEST_F(TencentCloudApiTest, FindsTheRecordAndSetsItsValue) {
  FakeTencentCloudApi api({.secret_id = kSecretId,
                           .secret_key = kSecretKey,
                           .records = {{.domain = "example.com", .name = "www", .value = "1.1.1.1"},
                                       {.domain = "example.com",
                                        .name = "home",
                                        .value = "198.51.100.1",
                                        .line = "\xE7\x94\xB5\xE4\xBF\xA1",  // 电信
                                        .line_id = "10=0"}},
                           .failures = {}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  TencentCloudApi records = clientOf(api);
  EXPECT_EQ(records.Name(), "Tencent Cloud");

  const Result<FoundRecord> found = records.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(found.error, IsOk());
  EXPECT_EQ(found.value.name, "home");
  EXPECT_EQ(found.value.value, "198.51.100.1");
  EXPECT_EQ(found.value.line, "\xE7\x94\xB5\xE4\xBF\xA1");
  EXPECT_EQ(found.value.line_id, "10=0");
  EXPECT_EQ(found.value.ttl, "600");
  EXPECT_THAT(records.SetRecord("example.com", found.value, "203.0.113.7"), IsOk());
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 1);
  // The record keeps its TTL: without "Ttl" the API would set the domain's default.
  const std::vector<FakeTencentCloudApi::Call> calls = api.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().action, "ModifyDynamicDNS");
  EXPECT_THAT(calls.back().body, ::testing::HasSubstr(R"("Ttl":600)"));

  const Result<FoundRecord> again = records.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(again.error, IsOk());
  EXPECT_EQ(again.value.value, "203.0.113.7");
  EXPECT_EQ(again.value.id, found.value.id);
}

// An AAAA record beside an A record of the same name: the list asks for the type and finds the
// AAAA one, ModifyDynamicDNS (whose Value takes IPv4 or IPv6) writes the IPv6 address into it,
// and the A record stays as it was. A value of the other family is refused as a failed call.
TEST_F(TencentCloudApiTest, FindsAnAaaaRecordAndSetsItsIpv6Address) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records =
           {{.domain = "example.com", .name = "home", .value = "198.51.100.1"},
            {.domain = "example.com", .name = "home", .value = "2001:db8::1", .type = "AAAA"}},
       .failures = {}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  TencentCloudApi records = clientOf(api);

  const Result<FoundRecord> found = records.FindRecord("example.com", "home", "AAAA", {});
  ASSERT_THAT(found.error, IsOk());
  EXPECT_EQ(found.value.type, "AAAA");
  EXPECT_EQ(found.value.value, "2001:db8::1");
  EXPECT_THAT(records.SetRecord("example.com", found.value, "2001:db8::23"), IsOk());

  const Error refused = records.SetRecord("example.com", found.value, "203.0.113.7");
  EXPECT_EQ(refused.Kind(), ErrorKind::kRejected);
  EXPECT_EQ(refused.Code(), "InvalidParameter.RecordValueInvalid");

  const Result<FoundRecord> aaaa = records.FindRecord("example.com", "home", "AAAA", {});
  ASSERT_THAT(aaaa.error, IsOk());
  EXPECT_EQ(aaaa.value.id, found.value.id);
  EXPECT_EQ(aaaa.value.value, "2001:db8::23");
  const Result<FoundRecord> a = records.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(a.error, IsOk());
  EXPECT_NE(a.value.id, found.value.id);
  EXPECT_EQ(a.value.value, "198.51.100.1");

  // What went over the wire: the type in the list's filter, the address as the new value.
  std::vector<std::string> bodies;
  for (const FakeTencentCloudApi::Call& call : api.Calls()) bodies.push_back(call.body);
  ASSERT_EQ(bodies.size(), 5u);
  EXPECT_THAT(bodies[0], HasSubstr(R"("RecordType":"AAAA")"));
  EXPECT_THAT(bodies[1], HasSubstr(R"("Value":"2001:db8::23")"));
  EXPECT_THAT(bodies[4], HasSubstr(R"("RecordType":"A")"));
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 2);
}

// Each failure comes back with the kind the update run acts on, and never with the secret key.
TEST_F(TencentCloudApiTest, FailuresHaveTheKindsTheRunActsOn) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "limited.example", .name = "home", .value = "1.1.1.1"},
                   {.domain = "broken.example", .name = "home", .value = "1.1.1.1"},
                   {.domain = "denied.example", .name = "home", .value = "1.1.1.1"}},
       .failures = {{.domain = "limited.example", .code = "RequestLimitExceeded"},
                    {.domain = "broken.example", .code = FakeTencentCloudApi::kMalformed},
                    {.domain = "denied.example", .code = "UnauthorizedOperation"}}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  TencentCloudApi records = clientOf(api);

  const Error missing = records.FindRecord("example.com", "home", "A", {}).error;
  EXPECT_TRUE(missing.IsNotFound());
  EXPECT_THAT(missing, ::vantrel::testing::FailsWith(
                           HasSubstr("record not found: no A record named home in example.com")));

  const Error limited = records.FindRecord("limited.example", "home", "A", {}).error;
  EXPECT_EQ(limited.Kind(), ErrorKind::kAccountHeld);
  EXPECT_EQ(limited.Code(), "RequestLimitExceeded");

  // A CAM policy that leaves the domain out fails that domain's record alone.
  EXPECT_EQ(records.FindRecord("denied.example", "home", "A", {}).error.Kind(),
            ErrorKind::kRejected);
  EXPECT_TRUE(records.FindRecord("broken.example", "home", "A", {}).error.IsNoAnswer());

  // A wrong key: the fake's own check of the signature refuses it.
  TencentCloudApi wrong_key = clientOf(api, "not-the-key-0123456789abcdefghijk");
  const Error refused = wrong_key.FindRecord("limited.example", "home", "A", {}).error;
  EXPECT_EQ(refused.Kind(), ErrorKind::kAccountRefused);
  EXPECT_EQ(refused.Code(), "AuthFailure.SignatureFailure");

  // A clock an hour off: the reason says so.
  TencentCloudApi late = clientOf(api, kSecretKey, -3600);
  const Error expired = late.FindRecord("limited.example", "home", "A", {}).error;
  EXPECT_EQ(expired.Code(), "AuthFailure.SignatureExpire");
  EXPECT_EQ(expired.Kind(), ErrorKind::kRejected);  // the clock's fault, not the key's
  EXPECT_THAT(expired, ::vantrel::testing::FailsWith(HasSubstr("clock")));

  for (const Error& error : {missing, limited, refused, expired}) {
    EXPECT_THAT(error.Message(), Not(HasSubstr(kSecretKey)));
  }
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 0);
}

// A record list that the client cannot reach is no answer, with the exchange's code.
TEST_F(TencentCloudApiTest, AnUnreachableEndpointIsNoAnswer) {
  const testing::ClosedLoopbackPort closed;
  std::string origin = closed.Url("/");
  origin.pop_back();
  const Result<ApiEndpoint> endpoint = ParseApiEndpoint(origin);
  ASSERT_THAT(endpoint.error, IsOk());
  TencentCloudApi records(kSecretId, kSecretKey, endpoint.value, *client_, WallClockSeconds);
  const Error error = records.FindRecord("example.com", "home", "A", {}).error;
  EXPECT_TRUE(error.IsNoAnswer());
  EXPECT_FALSE(error.Code().empty());
}

// The SecretId goes into the Authorization header as it is: one with anything but letters and
// digits (a line break above all, which would end the header and start another) sends nothing.
TEST_F(TencentCloudApiTest, ASecretIdOfOtherCharactersSendsNothing) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "example.com", .name = "www", .value = "1.1.1.1"}},
       .failures = {}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  const Result<ApiEndpoint> endpoint = ParseApiEndpoint(api.Origin());
  ASSERT_THAT(endpoint.error, IsOk());
  const std::string secret_ids[] = {std::string(kSecretId) + "\r\nX-Injected: 1",
                                    std::string(kSecretId) + "\r",
                                    "AKID 0",
                                    "AKID/0",
                                    "AKID-0",
                                    "AKID\xC3\xA9"};
  for (const std::string& secret_id : secret_ids) {
    SCOPED_TRACE(secret_id);
    TencentCloudApi records(secret_id, kSecretKey, endpoint.value, *client_, WallClockSeconds);
    const std::string why = "the SecretId holds a character other than a letter or digit";
    EXPECT_THAT(records.FindRecord("example.com", "www", "A", {}).error,
                ::vantrel::testing::FailsWith(why));
    const FoundRecord record{"1", "www", "A", "1.1.1.1", "\xE9\xBB\x98\xE8\xAE\xA4", "0", "600"};
    EXPECT_THAT(records.SetRecord("example.com", record, "203.0.113.7"),
                ::vantrel::testing::FailsWith(why));
  }
  EXPECT_EQ(api.Count("DescribeRecordList"), 0);
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 0);
}

}  // namespace
}  // namespace vantrel
