#include "provider/http/http_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "provider/http/exchange_failure.h"
#include "provider/http/reply_body.h"
#include "support/about.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/fake_proxy.h"
#include "tests/testing/temp_dir.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::AnyOf;
using testing::ClosedLoopbackPort;
using ::testing::ElementsAre;
using ::testing::Eq;
using testing::FailsWith;
using testing::FakeHttpServer;
using testing::FakeProxy;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::IsOk;
using ::testing::Not;
using ::testing::Optional;
using testing::RecordedRequest;
using testing::ScriptedReply;
using ::testing::SizeIs;
using testing::TestCaFile;
using namespace std::chrono_literals;

const Form kForm = {{"login_token", {"12345,abc"}}, {"format", {"json"}}};
const char kEncodedForm[] = "format=json&login_token=12345%2Cabc";

std::string expectedUserAgent() {
  return std::string(kProgramName) + "/" + build::kVersion + " (" + kContactEmail + ")";
}

HttpSettings testSettings(std::chrono::milliseconds timeout = 5s) {
  HttpSettings settings;
  settings.timeout = timeout;
  settings.ca_file = TestCaFile();
  return settings;
}

FakeHttpServer::Options withTls() {
  FakeHttpServer::Options options;
  options.tls = true;
  return options;
}

// Sets or clears the proxy variables for one test and restores them afterwards.
class ScopedProxyEnvironment {
 public:
  explicit ScopedProxyEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY",
                             "no_proxy", "ALL_PROXY", "all_proxy"}) {
      const char* old = getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      const auto found = values.find(name);
      if (found != values.end()) {
        setenv(name, found->second.c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~ScopedProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::set<std::string> headerNames(const RecordedRequest& request) {
  std::set<std::string> names;
  for (const auto& [name, value] : request.headers) names.insert(name);
  return names;
}

TEST(HttpExchangeTest, PostsTheEncodedFormWithOnlyOurHeaders) {
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Text(200, "{\"status\":{\"code\":\"1\"}}"));
  HttpClient client(testSettings());

  const Result<std::string> reply = client.PostForm(server.Url("/Record.List?x=1"), kForm);

  EXPECT_THAT(reply.error, IsOk());
  EXPECT_EQ(reply.value, "{\"status\":{\"code\":\"1\"}}");
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_THAT(requests, SizeIs(1));
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/Record.List?x=1");
  EXPECT_EQ(request.body, kEncodedForm);
  EXPECT_THAT(request.Header("Content-Type"), Optional(Eq("application/x-www-form-urlencoded")));
  EXPECT_THAT(request.Header("User-Agent"), Optional(Eq(expectedUserAgent())));
  // libcurl adds Host, Accept and Content-Length; nothing else (no Expect, no Cookie).
  EXPECT_EQ(headerNames(request), (std::set<std::string>{"Host", "User-Agent", "Accept",
                                                         "Content-Type", "Content-Length"}));
}

// A body of another type goes with its own content type and header lines, and a 307 sends them
// again while a 303 drops them.
TEST(HttpExchangeTest, PostsABodyWithItsContentTypeAndHeaders) {
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Redirect(307, "/again"));
  server.Enqueue(ScriptedReply::Redirect(303, "/after"));
  server.Enqueue(ScriptedReply::Text(200, "{}"));
  HttpClient client(testSettings());
  const RequestBody body{.content_type = "application/json; charset=utf-8",
                         .headers = {"X-TC-Action: DescribeRecordList"},
                         .bytes = R"({"Domain":"example.com"})"};

  EXPECT_THAT(client.Post(server.Url("/"), body).error, IsOk());

  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_THAT(requests, SizeIs(3));
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].body, body.bytes);
    EXPECT_THAT(requests[i].Header("Content-Type"),
                Optional(Eq("application/json; charset=utf-8")));
    EXPECT_THAT(requests[i].Header("X-TC-Action"), Optional(Eq("DescribeRecordList")));
    EXPECT_EQ(headerNames(requests[i]),
              (std::set<std::string>{"Host", "User-Agent", "Accept", "Content-Type",
                                     "Content-Length", "X-TC-Action"}));
  }
  EXPECT_EQ(requests[2].method, "GET");
  EXPECT_EQ(requests[2].body, "");
  EXPECT_EQ(headerNames(requests[2]), (std::set<std::string>{"Host", "User-Agent", "Accept"}));
}

TEST(HttpExchangeTest, GetsWithoutBodyOrContentType) {
  FakeHttpServer server(withTls());
  server.Enqueue(ScriptedReply::Text(200, "hello"));
  HttpClient client(testSettings());

  const Result<std::string> reply = client.Get(server.Url("/", "localhost"));

  EXPECT_THAT(reply.error, IsOk());
  EXPECT_EQ(reply.value, "hello");
  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.body, "");
  EXPECT_THAT(request.Header("User-Agent"), Optional(Eq(expectedUserAgent())));
  EXPECT_EQ(headerNames(request), (std::set<std::string>{"Host", "User-Agent", "Accept"}));
}

TEST(HttpExchangeTest, ReturnsErrorPagesWithoutError) {
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Text(500, "{\"status\":{\"code\":\"-1\",\"message\":\"x\"}}")
                     .WithHeader("Content-Type", "application/json"));
  server.Enqueue(ScriptedReply::Text(404, "<html>not here</html>"));
  HttpClient client(testSettings());

  const Result<std::string> error_page = client.PostForm(server.Url(), kForm);
  EXPECT_THAT(error_page.error, IsOk());
  EXPECT_EQ(error_page.value, "{\"status\":{\"code\":\"-1\",\"message\":\"x\"}}");

  const Result<std::string> missing = client.Get(server.Url());
  EXPECT_THAT(missing.error, IsOk());
  EXPECT_EQ(missing.value, "<html>not here</html>");
}

TEST(HttpExchangeTest, ReusesConnectionsBetweenCalls) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    FakeHttpServer server(tls ? withTls() : FakeHttpServer::Options{});
    server.SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "ok"); });
    HttpClient client(testSettings());
    for (int i = 0; i < 3; ++i) {
      EXPECT_THAT(client.PostForm(server.Url(), kForm).error, IsOk());
    }
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(server.ConnectionCount(), 1u);
  }
}

// The parsed trust store is kept with the pooled handle: a new TLS connection, even to another
// server, does not read the CA bundle again. That holds only because no CA directory is in use
// (Debian's libcurl has /etc/ssl/certs built in, and with a directory libcurl re-reads the
// bundle for every connection), so this also shows the built-in directory is switched off.
TEST(HttpExchangeTest, KeepsTheParsedTrustStoreAcrossConnections) {
  const testing::TempDir dir;
  const std::string ca_file = dir.WriteFile("ca.pem", testing::TestCaPem());
  HttpSettings settings = testSettings();
  settings.ca_file = ca_file;
  FakeHttpServer first(withTls());
  FakeHttpServer second(withTls());
  for (FakeHttpServer* server : {&first, &second}) {
    server->SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "ok"); });
  }
  HttpClient client(settings);
  ASSERT_THAT(client.Get(first.Url()).error, IsOk());

  // The bundle now trusts nothing: only the store parsed before can verify the second server.
  dir.WriteFile("ca.pem", "");
  const Result<std::string> reply = client.Get(second.Url());
  EXPECT_THAT(reply.error, IsOk());
  EXPECT_EQ(reply.value, "ok");
  EXPECT_EQ(second.ConnectionCount(), 1u);

  // A client with fresh handles reads the emptied bundle and cannot verify anyone.
  HttpClient fresh(settings);
  EXPECT_THAT(fresh.Get(second.Url()).error, FailsWith(Not(IsEmpty())));
  EXPECT_EQ(second.RequestCount(), 1u);
}

struct RedirectCase {
  const char* label;
  std::vector<ScriptedReply> replies;
  // The outcome: an error containing `error`, or success with `body`.
  std::optional<std::string> error;
  std::string body;
  // Method and body of every request the server saw, in order.
  std::vector<std::pair<std::string, std::string>> requests;
};

ScriptedReply finalReply() { return ScriptedReply::Text(200, "final"); }

std::vector<RedirectCase> redirectCases() {
  const std::pair<std::string, std::string> post = {"POST", kEncodedForm};
  const std::pair<std::string, std::string> get = {"GET", ""};
  std::vector<RedirectCase> cases;
  for (int status : {301, 302, 303}) {
    cases.push_back({"turns into a GET",
                     {ScriptedReply::Redirect(status, "/next"), finalReply()},
                     std::nullopt,
                     "final",
                     {post, get}});
    cases.push_back({"without Location is an error",
                     {ScriptedReply::RedirectWithoutLocation(status)},
                     "without a Location header",
                     "",
                     {post}});
    cases.push_back({"with an empty Location is an error",
                     {ScriptedReply::Redirect(status, "")},
                     "without a Location header",
                     "",
                     {post}});
  }
  for (int status : {307, 308}) {
    cases.push_back({"resends method and body",
                     {ScriptedReply::Redirect(status, "/next"), finalReply()},
                     std::nullopt,
                     "final",
                     {post, post}});
    cases.push_back({"without Location is the reply",
                     {ScriptedReply::RedirectWithoutLocation(status)},
                     std::nullopt,
                     "redirect body",
                     {post}});
  }
  for (int status : {300, 305, 306, 399}) {
    cases.push_back({"other 3xx are the reply",
                     {ScriptedReply::Redirect(status, "/next")},
                     std::nullopt,
                     "redirect body",
                     {post}});
  }
  cases.push_back(
      {"the chain keeps GET after 307",
       {ScriptedReply::Redirect(303, "/a"), ScriptedReply::Redirect(307, "/b"), finalReply()},
       std::nullopt,
       "final",
       {post, get, get}});
  cases.push_back({"only http and https targets",
                   {ScriptedReply::Redirect(302, "ftp://127.0.0.1/file")},
                   "ftp",
                   "",
                   {post}});

  RedirectCase nine_hops{"nine redirects are followed", {}, std::nullopt, "final", {}};
  RedirectCase ten_hops{"a tenth redirect answer is an error", {}, "redirects", "", {}};
  for (int i = 0; i < 10; ++i) {
    const int status = i % 2 == 0 ? 307 : 308;
    if (i < 9) nine_hops.replies.push_back(ScriptedReply::Redirect(status, "/hop"));
    ten_hops.replies.push_back(ScriptedReply::Redirect(status, "/hop"));
    nine_hops.requests.push_back(post);
    ten_hops.requests.push_back(post);
  }
  nine_hops.replies.push_back(finalReply());
  cases.push_back(nine_hops);
  cases.push_back(ten_hops);
  return cases;
}

TEST(HttpExchangeTest, FollowsRedirectsByItsOwnRules) {
  for (const RedirectCase& c : redirectCases()) {
    SCOPED_TRACE(std::string(c.label) + ", first answer " +
                 std::to_string(c.replies.front().status));
    FakeHttpServer server;
    for (const ScriptedReply& reply : c.replies) server.Enqueue(reply);
    HttpClient client(testSettings());

    const Result<std::string> reply = client.PostForm(server.Url("/start"), kForm);

    if (c.error) {
      EXPECT_THAT(reply.error, FailsWith(HasSubstr(*c.error)));
    } else {
      EXPECT_THAT(reply.error, IsOk());
    }
    EXPECT_EQ(reply.value, c.body);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const RecordedRequest& request : server.Requests()) {
      seen.emplace_back(request.method, request.body);
      // The content type travels with the body and only with it.
      EXPECT_EQ(request.Header("Content-Type").has_value(), !request.body.empty());
      EXPECT_THAT(request.Header("User-Agent"), Optional(Eq(expectedUserAgent())));
    }
    EXPECT_EQ(seen, c.requests);
  }
}

TEST(HttpExchangeTest, ResolvesRelativeLocations) {
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Redirect(302, "/b/c?d=1"));
  server.Enqueue(ScriptedReply::Redirect(302, "e"));
  server.Enqueue(finalReply());
  HttpClient client(testSettings());

  EXPECT_THAT(client.Get(server.Url("/a")).error, IsOk());

  std::vector<std::string> targets;
  for (const RecordedRequest& request : server.Requests()) targets.push_back(request.target);
  EXPECT_THAT(targets, ElementsAre("/a", "/b/c?d=1", "/b/e"));
}

TEST(HttpExchangeTest, AnHttpsChainNeverLeavesHttps) {
  FakeHttpServer secure(withTls());
  FakeHttpServer plain;
  plain.SetHandler([](const RecordedRequest&) { return finalReply(); });
  HttpClient client(testSettings());

  for (int status : {302, 307}) {
    SCOPED_TRACE(status);
    secure.Enqueue(ScriptedReply::Redirect(status, plain.Url("/clear")));
    const Result<std::string> reply = client.PostForm(secure.Url(), kForm);
    EXPECT_THAT(reply.error, FailsWith("redirect from HTTPS to another scheme refused"));
    EXPECT_EQ(reply.value, "");
  }
  EXPECT_EQ(plain.RequestCount(), 0u);

  // Within HTTPS, and from HTTP up to HTTPS, redirects are followed.
  secure.Enqueue(ScriptedReply::Redirect(308, secure.Url("/other", "localhost")));
  secure.Enqueue(finalReply());
  EXPECT_THAT(client.PostForm(secure.Url(), kForm).error, IsOk());
  plain.Enqueue(ScriptedReply::Redirect(301, secure.Url("/up")));
  secure.Enqueue(finalReply());
  EXPECT_THAT(client.PostForm(plain.Url(), kForm).error, IsOk());
  EXPECT_EQ(secure.Requests().back().target, "/up");
}

TEST(HttpExchangeTest, OneTimeLimitCoversTheWholeChain) {
  FakeHttpServer server;
  // Each answer alone comes well within the limit; the three together do not. The last request
  // starts with about 200 ms left and must not be given a fresh limit.
  server.Enqueue(ScriptedReply::Redirect(302, "/next").WithDelay(400ms));
  server.Enqueue(ScriptedReply::Redirect(307, "/last").WithDelay(400ms));
  server.Enqueue(finalReply().WithDelay(400ms));
  HttpClient client(testSettings(1000ms));

  const Result<std::string> reply = client.Get(server.Url());

  EXPECT_THAT(reply.error, FailsWith(AnyOf(HasSubstr("timed out"), HasSubstr("Timeout"))));
  // Worded by the release's limit, the only one outside tests.
  EXPECT_EQ(DescribeExchangeFailure(reply.error), "timed out after 10 s");
  EXPECT_EQ(reply.value, "");
}

TEST(HttpExchangeTest, TheLimitEndsAHangingExchange) {
  // The release's limit is 10 s; a hang is ended by whatever limit the settings give, so a short
  // one shows the wiring without waiting 10 real seconds.
  EXPECT_EQ(HttpSettings().timeout, 10s);
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Hang());
  HttpClient client(testSettings(500ms));

  const auto start = std::chrono::steady_clock::now();
  const Result<std::string> reply = client.PostForm(server.Url(), kForm);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_THAT(reply.error, FailsWith(HasSubstr("timed out")));
  EXPECT_EQ(DescribeExchangeFailure(reply.error), "timed out after 10 s");
  EXPECT_EQ(reply.value, "");
  EXPECT_GE(elapsed, 490ms);
  EXPECT_LT(elapsed, 30s);
}

// GetWithin ends the exchange at its own limit when that comes first: libcurl's text names the
// milliseconds it waited, fewer than the client's 20 seconds. The default of HttpExchange (for
// exchanges without limits of their own) makes the plain call.
TEST(HttpExchangeTest, GetWithinEndsAtTheShorterLimit) {
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Hang());
  HttpClient client(testSettings(20s));

  const Result<std::string> reply = client.GetWithin(server.Url(), 300ms, false);
  EXPECT_TRUE(reply.error.IsNoAnswer());
  EXPECT_EQ(reply.error.Code(), "28");
  const std::string text = reply.error.Message();
  const std::size_t after = text.find("after ");
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_LT(std::stol(text.substr(after + 6)), 20000) << text;

  // A limit longer than the client's own changes nothing.
  server.Enqueue(ScriptedReply::Text(200, "203.0.113.7"));
  EXPECT_EQ(client.GetWithin(server.Url(), 1h, false).value, "203.0.113.7");
}

TEST(HttpExchangeTest, ABodyThatBreaksOffIsReturnedWithTheError) {
  struct Case {
    const char* label;
    ScriptedReply reply;
    std::string partial;  // the value expected with the error
  };
  ScriptedReply cut_redirect = ScriptedReply::CloseEarly("0123456789", 4);
  cut_redirect.status = 302;
  cut_redirect.headers.emplace_back("Location", "/next");
  ScriptedReply cut_307 = ScriptedReply::CloseEarly("0123456789", 4);
  cut_307.status = 307;
  const Case cases[] = {
      {"the reply's body", ScriptedReply::CloseEarly("0123456789", 4), "0123"},
      {"an error page's body",
       [] {
         ScriptedReply page = ScriptedReply::CloseEarly("0123456789", 6);
         page.status = 500;
         return page;
       }(),
       "012345"},
      {"a 307 without Location is the reply", cut_307, "0123"},
      // A redirect's body is never the reply.
      {"a redirect's body", cut_redirect, ""},
  };
  for (const bool tls : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (tls ? " over https" : " over http"));
      FakeHttpServer server(tls ? withTls() : FakeHttpServer::Options{});
      server.Enqueue(c.reply);
      HttpClient client(testSettings());

      const Result<std::string> reply = client.PostForm(server.Url(), kForm);

      EXPECT_THAT(reply.error, FailsWith(Not(IsEmpty())));
      EXPECT_EQ(reply.value, c.partial);
    }
  }
}

TEST(HttpExchangeTest, ABodySlowerThanTheLimitIsCutAtTheLimit) {
  const std::string body = "0123456789abcdefghij";
  FakeHttpServer server;
  server.Enqueue(ScriptedReply::Trickle(body, 150ms));
  HttpClient client(testSettings(1000ms));

  const Result<std::string> reply = client.PostForm(server.Url(), kForm);

  EXPECT_THAT(reply.error, FailsWith(HasSubstr("timed out")));
  EXPECT_THAT(reply.value, Not(IsEmpty()));
  EXPECT_LT(reply.value.size(), body.size());
  EXPECT_TRUE(body.starts_with(reply.value)) << reply.value;
}

TEST(HttpExchangeTest, RepliesLongerThanTheLimitFailAndTheClientGoesOn) {
  struct Case {
    const char* label;
    ScriptedReply reply;
    bool fits;
  };
  ScriptedReply unannounced = ScriptedReply::Text(200, std::string(3 * kMaxReplyBytes, 'x'));
  unannounced.omit_content_length = true;
  unannounced.close_connection = true;
  ScriptedReply redirect = ScriptedReply::Redirect(302, "/next");
  redirect.body = std::string(kMaxReplyBytes + 1, 'r');
  const Case cases[] = {
      {"exactly the limit", ScriptedReply::Text(200, std::string(kMaxReplyBytes, 'x')), true},
      {"one byte over", ScriptedReply::Text(500, std::string(kMaxReplyBytes + 1, 'x')), false},
      {"three times over, length not announced", unannounced, false},
      {"a redirect's body over", redirect, false},
  };
  FakeHttpServer server;
  HttpClient client(testSettings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.Enqueue(c.reply);
    const Result<std::string> reply = client.PostForm(server.Url(), kForm);
    if (c.fits) {
      EXPECT_THAT(reply.error, IsOk());
      EXPECT_EQ(reply.value.size(), kMaxReplyBytes);
    } else {
      EXPECT_THAT(reply.error, FailsWith("reply body larger than 4194304 bytes refused"));
      EXPECT_LE(reply.value.size(), kMaxReplyBytes);
    }
    // The same client carries on.
    server.Enqueue(ScriptedReply::Text(200, "203.0.113.7"));
    const Result<std::string> next = client.Get(server.Url());
    EXPECT_THAT(next.error, IsOk());
    EXPECT_EQ(next.value, "203.0.113.7");
  }
}

TEST(HttpExchangeTest, ConnectionFailuresAreErrors) {
  ClosedLoopbackPort closed;
  HttpClient client(testSettings());
  for (const std::string& url : {closed.Url("/"), closed.Url("/", "https")}) {
    SCOPED_TRACE(url);
    const Result<std::string> reply = client.PostForm(url, kForm);
    EXPECT_THAT(reply.error, FailsWith(Not(IsEmpty())));
    EXPECT_TRUE(reply.error.IsNoAnswer());
    EXPECT_EQ(DescribeExchangeFailure(reply.error), "could not connect");
    EXPECT_EQ(reply.value, "");
  }
}

// The wording of a failure for people: libcurl's code where it gave one, else the error's own
// text, printable and cut.
TEST(HttpExchangeTest, DescribesFailuresForPeople) {
  const struct {
    Error error;
    std::string described;
  } cases[] = {
      {Error::Fail(ErrorKind::kNoAnswer, "SSL peer certificate was not OK", "60"),
       "certificate not trusted"},
      {Error::Fail(ErrorKind::kNoAnswer, "Could not resolve host: x", "6"),
       "could not resolve host"},
      {Error::Fail(ErrorKind::kNoAnswer, "some\nnew\x1b[31m failure", "9999"),
       "somenew[31m failure"},
      {Error::Fail(ErrorKind::kNoAnswer, "json: bad", ""), "json: bad"},
      {Error::Fail(ErrorKind::kNoAnswer, "x", "28x"), "x"},
      {Error::Fail(std::string(300, 'a')), std::string(kMaxDescribedText, 'a')},
      {Error(), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeExchangeFailure(c.error), c.described);
  }
}

TEST(HttpExchangeTest, RejectsMalformedUrlsAndOtherSchemes) {
  HttpClient client(testSettings());
  for (const char* url : {"", "http://", "ftp://127.0.0.1/", "file:///etc/passwd"}) {
    SCOPED_TRACE(url);
    const Result<std::string> reply = client.Get(url);
    EXPECT_THAT(reply.error, FailsWith(Not(IsEmpty())));
    EXPECT_EQ(reply.value, "");
  }
}

TEST(HttpExchangeTest, VerifiesCertificates) {
  FakeHttpServer server(withTls());
  server.SetHandler([](const RecordedRequest&) { return finalReply(); });

  // The system trust store does not know the test CA.
  HttpSettings untrusting;
  untrusting.timeout = 5s;
  HttpClient client(untrusting);
  const Result<std::string> reply = client.PostForm(server.Url(), kForm);
  EXPECT_THAT(reply.error, FailsWith(Not(IsEmpty())));
  EXPECT_EQ(DescribeExchangeFailure(reply.error), "certificate not trusted");
  EXPECT_EQ(reply.value, "");
  EXPECT_EQ(server.RequestCount(), 0u);

  // Trusting the CA, the same server is fine under either name its certificate carries.
  HttpClient trusting(testSettings());
  EXPECT_THAT(trusting.PostForm(server.Url(), kForm).error, IsOk());
  EXPECT_THAT(trusting.PostForm(server.Url("/", "localhost"), kForm).error, IsOk());

  // A certificate from the trusted CA that names another host is refused as well.
  FakeHttpServer::Options elsewhere = withTls();
  elsewhere.address = "127.0.0.2";
  FakeHttpServer misnamed(elsewhere);
  misnamed.SetHandler([](const RecordedRequest&) { return finalReply(); });
  const Result<std::string> mismatch = trusting.PostForm(misnamed.Url(), kForm);
  EXPECT_THAT(mismatch.error, FailsWith(HasSubstr("127.0.0.2")));
  EXPECT_EQ(misnamed.RequestCount(), 0u);
}

TEST(HttpExchangeTest, GoesThroughTheProxyTheEnvironmentNames) {
  FakeProxy proxy;
  FakeProxy https_proxy;
  ClosedLoopbackPort dead_end;
  FakeHttpServer local;
  local.SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "direct"); });
  // libcurl on its own would take the lower-case variables; ours takes the upper-case ones.
  const ScopedProxyEnvironment environment({{"HTTP_PROXY", proxy.Url()},
                                            {"http_proxy", dead_end.Url("")},
                                            {"HTTPS_PROXY", https_proxy.Url()},
                                            {"https_proxy", dead_end.Url("")},
                                            {"ALL_PROXY", dead_end.Url("")}});
  HttpClient client(testSettings());

  const Result<std::string> plain = client.Get("http://vantrel-test.invalid/ip?x=1");
  EXPECT_THAT(plain.error, IsOk());
  EXPECT_EQ(plain.value, "proxied http://vantrel-test.invalid/ip?x=1");
  ASSERT_THAT(proxy.Requests(), SizeIs(1));
  EXPECT_EQ(proxy.Requests()[0].method, "GET");
  EXPECT_THAT(proxy.Requests()[0].Header("User-Agent"), Optional(Eq(expectedUserAgent())));

  // HTTPS goes through a CONNECT tunnel, which this proxy refuses.
  const Result<std::string> secure = client.PostForm("https://vantrel-test.invalid/", kForm);
  EXPECT_THAT(secure.error, FailsWith(Not(IsEmpty())));
  EXPECT_EQ(secure.value, "");
  ASSERT_THAT(https_proxy.Requests(), SizeIs(1));
  EXPECT_EQ(https_proxy.Requests()[0].method, "CONNECT");
  EXPECT_EQ(https_proxy.Requests()[0].target, "vantrel-test.invalid:443");

  // Loopback is reached directly.
  const Result<std::string> direct = client.Get(local.Url("/", "localhost"));
  EXPECT_THAT(direct.error, IsOk());
  EXPECT_EQ(direct.value, "direct");
  EXPECT_THAT(proxy.Requests(), SizeIs(1));
}

// Every proxy variable names a dead end: the IPv6 tests reach the fakes directly, as loopback
// always is, whatever the environment that runs them says.
std::map<std::string, std::string> deadEndProxies(const ClosedLoopbackPort& closed) {
  std::map<std::string, std::string> values;
  for (const char* name :
       {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    values[name] = closed.Url("");
  }
  return values;
}

TEST(HttpExchangeIpv6Test, GetOverIpv6ReachesAnHttpsServerOnTheIpv6Loopback) {
  if (const std::optional<std::string> reason = testing::Ipv6LoopbackUnavailable()) {
    GTEST_SKIP() << *reason;
  }
  const ClosedLoopbackPort closed;
  const ScopedProxyEnvironment environment(deadEndProxies(closed));
  FakeHttpServer server(FakeHttpServer::Options{.tls = true, .address = "::1"});
  ASSERT_EQ(server.Url("/ip"), "https://[::1]:" + std::to_string(server.port()) + "/ip");
  server.Enqueue(ScriptedReply::Text(200, "2001:db8::7\n"));
  HttpClient client(testSettings());

  const Result<std::string> reply = client.GetOverIpv6(server.Url("/ip"));

  EXPECT_THAT(reply.error, IsOk());
  EXPECT_EQ(reply.value, "2001:db8::7\n");
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_THAT(requests, SizeIs(1));
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/ip");
  EXPECT_THAT(requests[0].Header("Host"), Optional(Eq("[::1]:" + std::to_string(server.port()))));
  EXPECT_THAT(requests[0].Header("User-Agent"), Optional(Eq(expectedUserAgent())));
}

// Each exchange sets the address family itself: a handle back from an IPv6-only GET goes on to
// reach IPv4 hosts, and a connection kept from a GET over IPv4 does not carry an IPv6-only one.
TEST(HttpExchangeIpv6Test, GetOverIpv6NeverReachesAnIpv4HostAndLeavesOtherGetsAlone) {
  const ClosedLoopbackPort closed;
  const ScopedProxyEnvironment environment(deadEndProxies(closed));
  FakeHttpServer server(withTls());  // 127.0.0.1 only
  server.SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "203.0.113.7"); });
  HttpClient client(testSettings());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Result<std::string> over_ipv6 = client.GetOverIpv6(server.Url());
    EXPECT_THAT(over_ipv6.error, FailsWith(Not(IsEmpty())));
    EXPECT_TRUE(over_ipv6.error.IsNoAnswer());
    EXPECT_EQ(over_ipv6.value, "");

    const Result<std::string> plain = client.Get(server.Url());
    EXPECT_THAT(plain.error, IsOk());
    EXPECT_EQ(plain.value, "203.0.113.7");
  }
  // Only the plain GETs arrived.
  EXPECT_EQ(server.RequestCount(), 2u);
}

// A redirect to an IPv4 host ends an IPv6-only chain; the same chain over a plain GET goes on.
TEST(HttpExchangeIpv6Test, GetOverIpv6KeepsEveryHopOfTheChainOnIpv6) {
  if (const std::optional<std::string> reason = testing::Ipv6LoopbackUnavailable()) {
    GTEST_SKIP() << *reason;
  }
  const ClosedLoopbackPort closed;
  const ScopedProxyEnvironment environment(deadEndProxies(closed));
  FakeHttpServer v6(FakeHttpServer::Options{.tls = true, .address = "::1"});
  FakeHttpServer v4(withTls());
  v6.SetHandler([&](const RecordedRequest&) { return ScriptedReply::Redirect(302, v4.Url()); });
  v4.SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "203.0.113.7"); });
  HttpClient client(testSettings());

  const Result<std::string> over_ipv6 = client.GetOverIpv6(v6.Url());
  EXPECT_THAT(over_ipv6.error, FailsWith(Not(IsEmpty())));
  EXPECT_EQ(over_ipv6.value, "");
  EXPECT_EQ(v6.RequestCount(), 1u);
  EXPECT_EQ(v4.RequestCount(), 0u);

  const Result<std::string> plain = client.Get(v6.Url());
  EXPECT_THAT(plain.error, IsOk());
  EXPECT_EQ(plain.value, "203.0.113.7");
  EXPECT_EQ(v4.RequestCount(), 1u);
}

// An exchange that does not override GetOverIpv6 sends nothing and says it got no answer.
TEST(HttpExchangeIpv6Test, TheDefaultGetOverIpv6FailsWithoutSending) {
  testing::FixedReplyExchange exchange("203.0.113.7");

  const Result<std::string> reply = exchange.GetOverIpv6("https://echo.invalid/");

  EXPECT_THAT(reply.error, FailsWith(HasSubstr("https://echo.invalid/")));
  EXPECT_TRUE(reply.error.IsNoAnswer());
  EXPECT_EQ(reply.value, "");
  EXPECT_EQ(exchange.calls(), 0);
}

TEST(ConcurrentHttpClientTest, ManyThreadsShareOneClient) {
  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 4;
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    FakeHttpServer server(tls ? withTls() : FakeHttpServer::Options{});
    server.SetHandler([](const RecordedRequest& request) {
      return ScriptedReply::Text(200, request.method + " " + request.body).WithDelay(20ms);
    });
    HttpClient client(testSettings());

    std::vector<std::vector<Result<std::string>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kCallsPerThread; ++i) {
          const std::string value = std::to_string(t) + "," + std::to_string(i);
          results[t].push_back(client.PostForm(server.Url(), {{"v", {value}}}));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
      ASSERT_THAT(results[t], SizeIs(kCallsPerThread));
      for (int i = 0; i < kCallsPerThread; ++i) {
        EXPECT_THAT(results[t][i].error, IsOk());
        EXPECT_EQ(results[t][i].value, "POST v=" + std::to_string(t) + "%2C" + std::to_string(i));
      }
    }
    EXPECT_EQ(server.RequestCount(), std::size_t{kThreads * kCallsPerThread});
  }
}

}  // namespace
}  // namespace vantrel
