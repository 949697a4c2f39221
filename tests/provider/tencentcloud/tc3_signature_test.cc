#include "provider/tencentcloud/tc3_signature.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vantrel::testing::IsOk;

// The worked example of Tencent Cloud's "Signature v3" page
// (https://www.tencentcloud.com/document/api/1157/49029): DescribeInstances of the CVM API,
// posted at 1551113065 (2019-02-26 00:44:25 in Beijing, 2019-02-25 in UTC), signed over
// content-type, host and x-tc-action. The page masks its SecretId and SecretKey with asterisks,
// and the signature it shows is the one of those masked texts, used as they are.
//
// Every expected value below was computed apart from this code, with Python's hashlib and hmac
// following the page's four steps (the script is in the comment at the end of this file); the
// payload hash, the canonical request's hash and the signature agree with the values that the
// page prints.
constexpr char kExampleSecretId[] = "AKID********************************";
constexpr char kExampleSecretKey[] = "********************************";
constexpr char kExamplePayload[] =
    R"({"Limit": 1, "Filters": [{"Values": ["\u672a\u547d\u540d"], "Name": "instance-name"}]})";
constexpr std::int64_t kExampleTimestamp = 1551113065;

Tc3Request documentedExample() {
  return {.host = "cvm.tencentcloudapi.com",
          .service = "cvm",
          .action = "DescribeInstances",
          .payload = kExamplePayload,
          .timestamp = kExampleTimestamp};
}

TEST(Tc3SignatureTest, FollowsTheDocumentedExampleStepByStep) {
  const Result<std::string> canonical = Tc3CanonicalRequest(documentedExample());
  ASSERT_THAT(canonical.error, IsOk());
  EXPECT_EQ(canonical.value,
            "POST\n/\n\n"
            "content-type:application/json; charset=utf-8\n"
            "host:cvm.tencentcloudapi.com\n"
            "x-tc-action:describeinstances\n"
            "\n"
            "content-type;host;x-tc-action\n"
            "35e9c5b0e3ae67532d3c9f17ead6c90222632e5b1ff7f6e89887f1398934f064");

  const Result<std::string> string_to_sign = Tc3StringToSign(documentedExample());
  ASSERT_THAT(string_to_sign.error, IsOk());
  EXPECT_EQ(string_to_sign.value,
            "TC3-HMAC-SHA256\n"
            "1551113065\n"
            "2019-02-25/cvm/tc3_request\n"
            "7019a55be8395899b900fb5564e4200d984910f34794a27cb3fb7d10ff6a1e84");

  const Result<std::string> signature = Tc3Signature(kExampleSecretKey, documentedExample());
  ASSERT_THAT(signature.error, IsOk());
  EXPECT_EQ(signature.value, "10b1a37a7301a02ca19a647ad722d5e43b4b3cff309d421d85b46093f6ab6c4f");

  const Result<std::string> authorization =
      Tc3Authorization(kExampleSecretId, kExampleSecretKey, documentedExample());
  ASSERT_THAT(authorization.error, IsOk());
  EXPECT_EQ(authorization.value,
            "TC3-HMAC-SHA256 Credential=AKID********************************/2019-02-25/cvm/"
            "tc3_request, SignedHeaders=content-type;host;x-tc-action, "
            "Signature=10b1a37a7301a02ca19a647ad722d5e43b4b3cff309d421d85b46093f6ab6c4f");
}

// A body as the record client sends it: raw UTF-8 ("默认" as its six bytes, not \u escapes),
// which the payload hash must take byte for byte. Expected value from the Python script below.
TEST(Tc3SignatureTest, SignsAChineseRecordLineByItsUtf8Bytes) {
  const std::string body =
      "{\"Domain\":\"example.com\",\"SubDomain\":\"home\",\"RecordId\":1376209877,"
      "\"RecordLine\":\"\xE9\xBB\x98\xE8\xAE\xA4\",\"RecordLineId\":\"0\","
      "\"Value\":\"203.0.113.7\"}";
  const Tc3Request request{.host = "dnspod.tencentcloudapi.com",
                           .service = "dnspod",
                           .action = "ModifyDynamicDNS",
                           .payload = body,
                           .timestamp = 1700000000};
  const Result<std::string> authorization = Tc3Authorization(
      "AKIDvantrelTestKey0000000000000000", "vantrel-test-secret-key-0123456789", request);
  ASSERT_THAT(authorization.error, IsOk());
  EXPECT_EQ(authorization.value,
            "TC3-HMAC-SHA256 Credential=AKIDvantrelTestKey0000000000000000/2023-11-14/dnspod/"
            "tc3_request, SignedHeaders=content-type;host;x-tc-action, "
            "Signature=70631b2327319e67b272d3f10542b4847203f1a6a266b47c885653419a7a0e5f");
}

// Each part the signature covers changes it, and the key does too.
TEST(Tc3SignatureTest, EveryCoveredPartChangesTheSignature) {
  const Result<std::string> base = Tc3Signature(kExampleSecretKey, documentedExample());
  ASSERT_THAT(base.error, IsOk());
  const auto changed = [](auto change) {
    Tc3Request request = documentedExample();
    change(request);
    return request;
  };
  const Tc3Request variants[] = {
      changed([](Tc3Request& r) { r.host = "cvm.intl.tencentcloudapi.com"; }),
      changed([](Tc3Request& r) { r.service = "dnspod"; }),
      changed([](Tc3Request& r) { r.action = "DescribeRegions"; }),
      changed([](Tc3Request& r) { r.payload = R"({"Limit": 2})"; }),
      changed([](Tc3Request& r) { r.timestamp += 1; }),
  };
  for (const Tc3Request& variant : variants) {
    const Result<std::string> signature = Tc3Signature(kExampleSecretKey, variant);
    ASSERT_THAT(signature.error, IsOk());
    EXPECT_NE(signature.value, base.value) << variant.host << " " << variant.service << " "
                                           << variant.action << " " << variant.timestamp;
  }
  const Result<std::string> other_key =
      Tc3Signature("*******************************+", documentedExample());
  ASSERT_THAT(other_key.error, IsOk());
  EXPECT_NE(other_key.value, base.value);
}

// Header names and values are signed in lower case, so the host's and the action's case does not
// change the signature.
TEST(Tc3SignatureTest, SignsHostAndActionInLowerCase) {
  Tc3Request request = documentedExample();
  request.host = "CVM.TencentCloudAPI.com";
  request.action = "DESCRIBEINSTANCES";
  const Result<std::string> signature = Tc3Signature(kExampleSecretKey, request);
  ASSERT_THAT(signature.error, IsOk());
  EXPECT_EQ(signature.value, "10b1a37a7301a02ca19a647ad722d5e43b4b3cff309d421d85b46093f6ab6c4f");
}

TEST(Tc3SignatureTest, TheAuthorizationNeverHoldsTheSecretKey) {
  const std::string secret_key = "vantrel-secret-key-never-shown";
  const Result<std::string> authorization =
      Tc3Authorization("AKIDvantrel", secret_key, documentedExample());
  ASSERT_THAT(authorization.error, IsOk());
  EXPECT_THAT(authorization.value, Not(HasSubstr(secret_key)));
}

TEST(Tc3SignatureTest, TheDateIsTheUtcDateOfTheTimestamp) {
  const struct {
    std::int64_t timestamp;
    const char* date;
  } cases[] = {
      {0, "1970-01-01"},
      {-1, "1969-12-31"},
      {86399, "1970-01-01"},
      {86400, "1970-01-02"},
      {kExampleTimestamp, "2019-02-25"},
      {951782400, "2000-02-29"},
      {2147483647, "2038-01-19"},  // the last second a 32-bit time_t holds
      {2147483648, "2038-01-19"},  // and the first beyond it
      {4102444799, "2099-12-31"},
      {4102444800, "2100-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tc3Date(c.timestamp), c.date) << c.timestamp;
}

// The script that computed the expected values above (Python 3, standard library only):
//
//   import hashlib, hmac, datetime
//   def sign(secret_id, secret_key, host, service, action, payload, ts):
//       sha = lambda b: hashlib.sha256(b).hexdigest()
//       date = datetime.datetime.fromtimestamp(ts, datetime.timezone.utc).strftime('%Y-%m-%d')
//       canonical = ('POST\n/\n\ncontent-type:application/json; charset=utf-8\nhost:%s\n'
//                    'x-tc-action:%s\n\ncontent-type;host;x-tc-action\n%s'
//                    % (host.lower(), action.lower(), sha(payload)))
//       scope = '%s/%s/tc3_request' % (date, service)
//       to_sign = 'TC3-HMAC-SHA256\n%d\n%s\n%s' % (ts, scope, sha(canonical.encode()))
//       k = ('TC3' + secret_key).encode()
//       for part in (date, service, 'tc3_request'):
//           k = hmac.new(k, part.encode(), hashlib.sha256).digest()
//       return hmac.new(k, to_sign.encode(), hashlib.sha256).hexdigest()
//
//   sign('AKID' + '*' * 32, '*' * 32, 'cvm.tencentcloudapi.com', 'cvm', 'DescribeInstances',
//        b'{"Limit": 1, "Filters": [{"Values": ["\\u672a\\u547d\\u540d"], '
//        b'"Name": "instance-name"}]}', 1551113065)
//   sign('AKIDvantrelTestKey0000000000000000', 'vantrel-test-secret-key-0123456789',
//        'dnspod.tencentcloudapi.com', 'dnspod', 'ModifyDynamicDNS',
//        '{"Domain":"example.com","SubDomain":"home","RecordId":1376209877,'
//        '"RecordLine":"默认","RecordLineId":"0","Value":"203.0.113.7"}'.encode(), 1700000000)

}  // namespace
}  // namespace vantrel
