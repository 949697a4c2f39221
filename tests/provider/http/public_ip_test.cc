#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "provider/http/http_exchange.h"
#include "provider/http/public_ip.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::AllOf;
using testing::ClosedLoopbackPort;
using ::testing::Eq;
using testing::FailsWith;
using testing::FakeHttpServer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::IsOk;
using ::testing::Not;
using testing::ScriptedReply;
using testing::TestCaFile;
using namespace std::chrono_literals;

class PublicIpTest : public ::testing::Test {
 protected:
  PublicIpTest() : server_(FakeHttpServer::Options{.tls = true}), client_(settings(5s)) {}

  static HttpSettings settings(std::chrono::milliseconds timeout) {
    HttpSettings settings;
    settings.timeout = timeout;
    settings.ca_file = TestCaFile();
    return settings;
  }

  FakeHttpServer server_;
  HttpClient client_;
};

TEST_F(PublicIpTest, ReadsTheAddressFromTheReply) {
  struct Case {
    int status;
    std::string body;
    std::string address;  // empty: "ip not found"
  };
  const Case cases[] = {
      {200, "  203.0.113.7\r\n", "203.0.113.7"},
      {200, "203.0.113.7", "203.0.113.7"},
      {200, "::ffff:203.0.113.7", "203.0.113.7"},
      {200, "2001:DB8:0:0:0:0:0:1\n", "2001:db8::1"},
      {200, "010.000.113.007\n", "10.0.113.7"},
      // Unicode white space: U+3000 before, U+00A0 and U+2028 after.
      {200,
       "\xe3\x80\x80"
       "203.0.113.7\xc2\xa0\xe2\x80\xa8",
       "203.0.113.7"},
      // The status is not examined.
      {500, "203.0.113.7\n", "203.0.113.7"},
      {404, "<html><body>Not Found</body></html>", ""},
      {200, "", ""},
      {200, " \r\n\t", ""},
      {200, "ipv4.example.net\n", ""},
      {200, "203.0.113.7 203.0.113.8", ""},
      {200, "203.0.113.7\x85", ""},  // a lone 0x85 byte is not white space
      {200, "fe80::1%eth0", ""},
      {200, "256.0.113.7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server_.Enqueue(ScriptedReply::Text(c.status, c.body));
    const Result<std::string> address = GetPublicNetworkIp(client_, server_.Url());
    if (c.address.empty()) {
      EXPECT_THAT(address.error, FailsWith(Eq("ip not found")));
    } else {
      EXPECT_THAT(address.error, IsOk());
    }
    EXPECT_EQ(address.value, c.address);
  }
  for (const auto& request : server_.Requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/");
  }
}

TEST_F(PublicIpTest, ExchangeFailuresPassTheirErrorOn) {
  ClosedLoopbackPort closed;
  HttpClient impatient(settings(1000ms));
  server_.Enqueue(ScriptedReply::CloseEarly("203.0.113.7\n", 5));
  server_.Enqueue(ScriptedReply::Trickle("203.0.113.7\n", 200ms));

  const Result<std::string> refused = GetPublicNetworkIp(client_, closed.Url("/", "https"));
  const Result<std::string> cut = GetPublicNetworkIp(client_, server_.Url());
  const Result<std::string> slow = GetPublicNetworkIp(impatient, server_.Url());

  for (const Result<std::string>* address : {&refused, &cut, &slow}) {
    EXPECT_THAT(address->error, FailsWith(AllOf(Not(IsEmpty()), Not(Eq("ip not found")))));
    EXPECT_EQ(address->value, "");
  }
  EXPECT_THAT(slow.error, FailsWith(HasSubstr("timed out")));
}

TEST(PublicIpEchoUrlTest, IsAnHttpsRootUrl) {
  EXPECT_TRUE(PublicIpEchoUrl().starts_with("https://")) << PublicIpEchoUrl();
  EXPECT_TRUE(PublicIpEchoUrl().ends_with("/")) << PublicIpEchoUrl();
  EXPECT_EQ(PublicIpEchoUrl().find('/', 8), PublicIpEchoUrl().size() - 1) << PublicIpEchoUrl();
}

}  // namespace
}  // namespace vantrel
