#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "provider/http/http_exchange.h"
#include "provider/http/public_ip.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::AllOf;
using testing::ClosedLoopbackPort;
using ::testing::ElementsAre;
using ::testing::Eq;
using testing::FailsAs;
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
    std::string address;  // empty: the lookup fails with `error`
    std::string error = "ip not found";
  };
  const Case cases[] = {
      {200, "  203.0.113.7\r\n", "203.0.113.7"},
      {200, "203.0.113.7", "203.0.113.7"},
      {200, "::ffff:203.0.113.7", "203.0.113.7"},
      {200, "2001:DB8:0:0:0:0:0:1\n", "2001:db8::1"},
      {200, "010.000.113.007\n", "10.0.113.7"},
      // Private and documentation ranges are the host's business; the edges of 127.0.0.0/8 too.
      {200, "192.168.1.20", "192.168.1.20"},
      {200, "198.51.100.1", "198.51.100.1"},
      {200, "1.0.0.0", "1.0.0.0"},
      {200, "126.255.255.255", "126.255.255.255"},
      {200, "128.0.0.0", "128.0.0.0"},
      // An IPv6 answer goes on as it is, whatever it is: the record API refuses it for an A
      // record, with its own reason.
      {200, "::1", "::1"},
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
      // No A record may take these.
      {200, "0.0.0.0\n", "", "the echo service answered 0.0.0.0, which is unspecified"},
      {200, "0.255.255.255", "", "the echo service answered 0.255.255.255, which is unspecified"},
      {200, "127.0.0.1", "", "the echo service answered 127.0.0.1, which is loopback"},
      {200, "127.255.255.255", "", "the echo service answered 127.255.255.255, which is loopback"},
      {200, "::ffff:127.0.0.1", "", "the echo service answered 127.0.0.1, which is loopback"},
      {200, "0127.0.0.01", "", "the echo service answered 127.0.0.1, which is loopback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server_.Enqueue(ScriptedReply::Text(c.status, c.body));
    const Result<std::string> address = GetPublicNetworkIp(client_, server_.Url());
    if (c.address.empty()) {
      EXPECT_THAT(address.error, FailsWith(Eq(c.error)));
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

// An echo service reached over IPv6 only: GetOverIpv6 answers `reply` and records the URL; any
// other exchange fails, so an answer can only have come through GetOverIpv6.
class Ipv6Echo : public HttpExchange {
 public:
  explicit Ipv6Echo(Result<std::string> reply) : reply_(std::move(reply)) {}

  Result<std::string> PostForm(const std::string& url, const Form&) override { return other(url); }
  Result<std::string> Post(const std::string& url, const RequestBody&) override {
    return other(url);
  }
  Result<std::string> Get(const std::string& url) override { return other(url); }
  Result<std::string> GetOverIpv6(const std::string& url) override {
    urls.push_back(url);
    return reply_;
  }

  std::vector<std::string> urls;

 private:
  static Result<std::string> other(const std::string& url) {
    return {{}, Error::Fail("not over IPv6: " + url)};
  }
  Result<std::string> reply_;
};

TEST(PublicIpv6Test, ReadsTheAddressFromTheReplyInCanonicalText) {
  struct Case {
    std::string body;
    std::string address;  // empty: the lookup fails with `error`
    std::string error = "IPv6 address not found";
  };
  const Case cases[] = {
      {"2001:db8::7\n", "2001:db8::7"},
      {"  2001:db8::7 \r\n\t", "2001:db8::7"},
      // Unicode white space: U+3000 before, U+00A0 and U+2028 after.
      {"\xe3\x80\x80"
       "2001:db8::7\xc2\xa0\xe2\x80\xa8",
       "2001:db8::7"},
      // RFC 5952: lower case, no leading zeros, the longest run of zero groups (the first of
      // two as long) as "::", never a single zero group.
      {"2001:DB8::ABCD", "2001:db8::abcd"},
      {"2001:0db8:0000:0000:0000:0000:0000:0007", "2001:db8::7"},
      {"2001:db8:0:0:1:0:0:7", "2001:db8::1:0:0:7"},
      {"2001:db8:0:1:0:0:0:7", "2001:db8:0:1::7"},
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
      {"2001:db8::0:1:0:0:0", "2001:db8:0:0:1::"},
      // IPv4, plain or IPv4-mapped, is no IPv6 address.
      {"203.0.113.7\n", ""},
      {"::ffff:203.0.113.7", ""},
      {"::FFFF:CB00:7107", ""},
      {"", ""},
      {" \r\n\t", ""},
      {"<html><body>Not Found</body></html>", ""},
      {"ipv6.example.net", ""},
      {"2001:db8::7 2001:db8::8", ""},
      {"2001:db8::g", ""},
      {"2001:db8:::7", ""},
      {"fe80::1%eth0", ""},
      {"[2001:db8::7]", ""},
      // Only a global address: the documentation prefix counts as one, and so do the edges of
      // the ranges below.
      {"2001:db8::", "2001:db8::"},
      {"fbff:ffff::1", "fbff:ffff::1"},
      {"fe7f::1", "fe7f::1"},
      {"feff:ffff::1", "", "the echo service answered feff:ffff::1, which is site-local"},
      {"::", "", "the echo service answered ::, which is unspecified"},
      {"::1\n", "", "the echo service answered ::1, which is loopback"},
      {"0:0:0:0:0:0:0:1", "", "the echo service answered ::1, which is loopback"},
      {"::192.0.2.1", "", "the echo service answered ::c000:201, which is IPv4-compatible"},
      {"::2", "", "the echo service answered ::2, which is IPv4-compatible"},
      {"fe80::1", "", "the echo service answered fe80::1, which is link-local"},
      {"febf:ffff::1", "", "the echo service answered febf:ffff::1, which is link-local"},
      {"fec0::1", "", "the echo service answered fec0::1, which is site-local"},
      {"ff02::1", "", "the echo service answered ff02::1, which is multicast"},
      {"FF0E::1", "", "the echo service answered ff0e::1, which is multicast"},
      {"fc00::", "", "the echo service answered fc00::, which is unique local"},
      {"fd12:3456::7", "", "the echo service answered fd12:3456::7, which is unique local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Ipv6Echo echo({c.body, Error()});
    const Result<std::string> address = GetPublicNetworkIpv6(echo, "https://echo.invalid/");
    if (c.address.empty()) {
      EXPECT_THAT(address.error, FailsWith(Eq(c.error)));
    } else {
      EXPECT_THAT(address.error, IsOk());
    }
    EXPECT_EQ(address.value, c.address);
    EXPECT_THAT(echo.urls, ElementsAre("https://echo.invalid/"));
  }
}

TEST_F(PublicIpTest, Ipv6ExchangeFailuresPassTheirErrorOn) {
  // The exchange's error, unchanged; a body that came with it is not read.
  Ipv6Echo unanswered(
      {"2001:db8::7", Error::Fail(ErrorKind::kNoAnswer, "Could not resolve host: x", "6")});
  const Result<std::string> failed = GetPublicNetworkIpv6(unanswered, "https://echo.invalid/");
  EXPECT_THAT(failed.error, FailsAs(ErrorKind::kNoAnswer, "6", "Could not resolve host: x"));
  EXPECT_EQ(failed.value, "");

  // An exchange that cannot keep to IPv6 (the default GetOverIpv6) asks nothing, though its
  // other requests would answer an address.
  testing::FixedReplyExchange without_ipv6("2001:db8::7");
  const Result<std::string> unable = GetPublicNetworkIpv6(without_ipv6, "https://echo.invalid/");
  EXPECT_TRUE(unable.error.IsNoAnswer());
  EXPECT_THAT(unable.error, FailsWith(Not(Eq("IPv6 address not found"))));
  EXPECT_EQ(unable.value, "");
  EXPECT_EQ(without_ipv6.calls(), 0);

  // The real client, to an echo that listens on 127.0.0.1 alone: never reached over IPv6.
  server_.Enqueue(ScriptedReply::Text(200, "2001:db8::8\n"));
  const Result<std::string> over_ipv4 = GetPublicNetworkIpv6(client_, server_.Url());
  EXPECT_TRUE(over_ipv4.error.IsNoAnswer());
  EXPECT_THAT(over_ipv4.error, FailsWith(Not(Eq("IPv6 address not found"))));
  EXPECT_EQ(over_ipv4.value, "");
  EXPECT_EQ(server_.RequestCount(), 0u);
}

// Over the real client, to an echo on the IPv6 loopback.
TEST_F(PublicIpTest, AsksTheEchoOverIpv6) {
  if (const std::optional<std::string> reason = testing::Ipv6LoopbackUnavailable()) {
    GTEST_SKIP() << *reason;
  }
  FakeHttpServer v6(FakeHttpServer::Options{.tls = true, .address = "::1"});
  v6.Enqueue(ScriptedReply::Text(200, "2001:DB8:0:0:0:0:0:7\n"));

  const Result<std::string> address = GetPublicNetworkIpv6(client_, v6.Url());

  EXPECT_THAT(address.error, IsOk());
  EXPECT_EQ(address.value, "2001:db8::7");
  ASSERT_EQ(v6.RequestCount(), 1u);
  EXPECT_EQ(v6.Requests()[0].method, "GET");
  EXPECT_EQ(v6.Requests()[0].target, "/");
}

TEST(PublicIpEchoUrlTest, IsAnHttpsRootUrl) {
  EXPECT_TRUE(PublicIpEchoUrl().starts_with("https://")) << PublicIpEchoUrl();
  EXPECT_TRUE(PublicIpEchoUrl().ends_with("/")) << PublicIpEchoUrl();
  EXPECT_EQ(PublicIpEchoUrl().find('/', 8), PublicIpEchoUrl().size() - 1) << PublicIpEchoUrl();
}

TEST(PublicIpEchoUrlTest, TheIpv6EchoIsAnHttpsRootUrl) {
  const std::string& url = PublicIpv6EchoUrl();
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_TRUE(url.ends_with("/")) << url;
  EXPECT_EQ(url.find('/', 8), url.size() - 1) << url;
}

}  // namespace
}  // namespace vantrel
