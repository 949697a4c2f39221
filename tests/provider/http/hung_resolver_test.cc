// The 10-second limit of an exchange counts the name lookup too, even when the system resolver
// hangs (tests/provider/http/hung_resolver.h makes it hang for one name).
#include <curl/curl.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "provider/http/http_exchange.h"
#include "tests/provider/http/hung_resolver.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_http_server.h"

namespace vantrel {
namespace {

using testing::FailsWith;
using testing::FakeHttpServer;
using ::testing::HasSubstr;
using testing::IsOk;
using testing::ScriptedReply;
using namespace std::chrono_literals;

TEST(HungResolverTest, AHangingLookupEndsWithTheTimeLimit) {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  if ((curl->features & CURL_VERSION_ASYNCHDNS) == 0 || curl->ares != nullptr) {
    GTEST_SKIP() << "this libcurl does not resolve names through getaddrinfo in a thread";
  }
  for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                           "all_proxy", "NO_PROXY", "no_proxy"}) {
    unsetenv(name);
  }
  HttpSettings settings;
  settings.timeout = 1s;
  HttpClient client(settings);

  const auto start = std::chrono::steady_clock::now();
  const Result<std::string> reply = client.Get(std::string("http://") + testing::kHungHost + "/");
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(testing::HungLookupsStarted(), 1);
  EXPECT_THAT(reply.error, FailsWith(HasSubstr("timed out")));
  // Its limit plus a generous margin, far from the lookup's own end.
  EXPECT_LT(took, 8s);
  static_assert(testing::kHungLookupLimit > 8s);

  // The client carries on.
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Text(200, "203.0.113.7"));
  const Result<std::string> next = client.Get(server.Url());
  EXPECT_THAT(next.error, IsOk());
  EXPECT_EQ(next.value, "203.0.113.7");

  EXPECT_TRUE(testing::ReleaseHungLookups());
}

}  // namespace
}  // namespace vantrel
