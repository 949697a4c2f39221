// A list of echo services: asked in order until one answers with a public address of the family,
// within the time the list is given. An exchange that stands for the services and a clock that
// moves only with them decide the order and the budget; loopback fakes over HTTPS show the real
// client doing the same.
#include "provider/http/echo_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/testing/closed_port.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::FailsWith;
using testing::FakeHttpServer;
using testing::IsOk;
using testing::ScriptedReply;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// Echo services by URL. A service answers its reply after `takes`; one that fails with a
// timeout takes all the time it was allowed. Records each call with its limit and family.
class ScriptedEchoes : public HttpExchange {
 public:
  struct Service {
    Result<std::string> reply;
    std::chrono::milliseconds takes{0};
    bool times_out = false;
  };
  struct Call {
    std::string url;
    std::chrono::milliseconds limit;
    bool ipv6;
    friend bool operator==(const Call&, const Call&) = default;
  };

  explicit ScriptedEchoes(std::map<std::string, Service> services)
      : services_(std::move(services)) {}

  Clock::time_point Now() const { return now_; }

  Result<std::string> GetWithin(const std::string& url, std::chrono::milliseconds limit,
                                bool ipv6_only) override {
    calls_.push_back({url, limit, ipv6_only});
    const Service& service = services_.at(url);
    if (service.times_out) {
      now_ += limit;
      return {{}, Error::Fail(ErrorKind::kNoAnswer, "Timeout was reached", "28")};
    }
    now_ += service.takes;
    return service.reply;
  }
  Result<std::string> Get(const std::string& url) override { return GetWithin(url, 10s, false); }
  Result<std::string> PostForm(const std::string&, const Form&) override { return {}; }
  Result<std::string> Post(const std::string&, const RequestBody&) override { return {}; }

  std::vector<Call> calls_;

 private:
  std::map<std::string, Service> services_;
  Clock::time_point now_ = Clock::time_point(std::chrono::hours(1000));
};

Result<std::string> ok(std::string text) { return {std::move(text), Error()}; }

constexpr char kA[] = "https://a.example/ip";
constexpr char kB[] = "https://b.example:8443/";
constexpr char kC[] = "https://c.example/";

TEST(EchoListTest, TheFirstPublicAnswerOfTheFamilyWins) {
  struct Case {
    std::string name;
    bool ipv6;
    std::vector<std::string> replies;  // of a, b and c in turn
    std::string want;                  // the address, or the error after its fixed start
    int asked;                         // how many services were asked
  };
  const std::string none = "no echo service gave a public address: ";
  const Case cases[] = {
      {"the first answers",
       false,
       {"203.0.113.7\n", "198.51.100.1", "192.0.2.1"},
       "203.0.113.7",
       1},
      {"a private answer is passed over",
       false,
       {"192.168.1.2", " 198.51.100.1 ", "x"},
       "198.51.100.1",
       2},
      {"carrier-grade NAT, link-local, loopback and unspecified are passed over",
       false,
       {"100.64.3.4", "169.254.0.9", "127.0.0.1"},
       none + "a.example: answered 100.64.3.4, which is carrier-grade NAT; b.example:8443: "
              "answered 169.254.0.9, which is link-local; c.example: answered 127.0.0.1, which "
              "is loopback",
       3},
      {"an answer of the other family or no address",
       false,
       {"2001:db8::1", "<html>", "0.0.0.0"},
       none + "a.example: answered no IPv4 address; b.example:8443: answered no IPv4 address; "
              "c.example: answered 0.0.0.0, which is unspecified",
       3},
      {"documentation ranges count as public",
       false,
       {"10.0.0.1", "172.16.0.1", "192.0.2.55"},
       "192.0.2.55",
       3},
      {"IPv6: the first global address",
       true,
       {"fd00::1", "fe80::1", "2001:DB8::0:7\n"},
       "2001:db8::7",
       3},
      {"IPv6: an IPv4 answer is no IPv6 address",
       true,
       {"203.0.113.7", "::ffff:203.0.113.7", "::1"},
       none + "a.example: answered no IPv6 address; b.example:8443: answered no IPv6 address; "
              "c.example: answered ::1, which is loopback",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEchoes echoes(
        {{kA, {ok(c.replies[0])}}, {kB, {ok(c.replies[1])}}, {kC, {ok(c.replies[2])}}});
    const Result<std::string> found =
        AskEchoList(echoes, {.urls = {kA, kB, kC}, .ipv6 = c.ipv6, .budget = 20s},
                    [&] { return echoes.Now(); });
    if (c.want.starts_with(none)) {
      EXPECT_THAT(found.error, FailsWith(c.want));
      EXPECT_EQ(found.value, "");
    } else {
      ASSERT_THAT(found.error, IsOk());
      EXPECT_EQ(found.value, c.want);
    }
    ASSERT_EQ(echoes.calls_.size(), static_cast<std::size_t>(c.asked));
    for (const ScriptedEchoes::Call& call : echoes.calls_) EXPECT_EQ(call.ipv6, c.ipv6);
  }
}

TEST(EchoListTest, FailuresAreNamedAndNoHttpsUrlIsAsked) {
  ScriptedEchoes echoes(
      {{kA, {{{}, Error::Fail(ErrorKind::kNoAnswer, "Could not resolve host: a.example", "6")}}},
       {kC, {{{}, Error::Fail("redirect from HTTPS to another scheme refused")}}}});
  const Result<std::string> found = AskEchoList(
      echoes, {.urls = {kA, "http://plain.example/", "HTTPS://", kC}, .ipv6 = false, .budget = 20s},
      [&] { return echoes.Now(); });
  EXPECT_THAT(found.error,
              FailsWith("no echo service gave a public address: a.example: could not resolve "
                        "host; plain.example: no HTTPS URL, not asked; HTTPS://: no HTTPS URL, "
                        "not asked; c.example: redirect from HTTPS to another scheme refused"));
  EXPECT_THAT(echoes.calls_, ElementsAre(ScriptedEchoes::Call{kA, 10s, false},
                                         ScriptedEchoes::Call{kC, 10s, false}));
}

// Services that time out take what they are allowed: each at most 10 seconds, and the whole list
// no more than its budget, so that the run ends well inside its period.
TEST(EchoListTest, TheListKeepsWithinItsBudget) {
  ScriptedEchoes echoes({{kA, {{}, 0ms, true}},
                         {kB, {ok("192.168.0.1"), 3s}},
                         {kC, {{}, 0ms, true}},
                         {"https://d.example/", {ok("203.0.113.7")}}});
  const Result<std::string> found =
      AskEchoList(echoes, {.urls = {kA, kB, kC, "https://d.example/"}, .ipv6 = true, .budget = 20s},
                  [&] { return echoes.Now(); });
  EXPECT_THAT(found.error,
              FailsWith("no echo service gave a public address: a.example: timed out after 10 s; "
                        "b.example:8443: answered no IPv6 address; c.example: timed out after 7 "
                        "s; d.example: not asked: the lookup's 20 s were spent"));
  EXPECT_THAT(echoes.calls_,
              ElementsAre(ScriptedEchoes::Call{kA, 10s, true}, ScriptedEchoes::Call{kB, 10s, true},
                          ScriptedEchoes::Call{kC, 7s, true}));

  // A shorter budget ends the first exchange sooner.
  ScriptedEchoes slow({{kA, {{}, 0ms, true}}, {kB, {ok("203.0.113.7")}}});
  EXPECT_THAT(AskEchoList(slow, {.urls = {kA, kB}, .ipv6 = false, .budget = 10s},
                          [&] { return slow.Now(); })
                  .error,
              FailsWith("no echo service gave a public address: a.example: timed out after 10 s; "
                        "b.example:8443: not asked: the lookup's 10 s were spent"));
}

// The real client over HTTPS on loopback: a closed port, a service that answers a private
// address, one that hangs, and one that answers; the hang is ended by the list's budget.
TEST(EchoListTest, AsksLoopbackServicesInTurnOverHttps) {
  FakeHttpServer first(FakeHttpServer::Options{.tls = true});
  FakeHttpServer second(FakeHttpServer::Options{.tls = true});
  testing::ClosedLoopbackPort closed;
  HttpSettings settings;
  settings.ca_file = testing::TestCaFile();
  HttpClient client(settings);

  first.Enqueue(ScriptedReply::Text(200, "192.168.1.20\n"));
  second.Enqueue(ScriptedReply::Text(200, "203.0.113.7\n"));
  const Result<std::string> found =
      AskEchoList(client, {.urls = {closed.Url("/", "https"), first.Url("/ip"), second.Url("/")},
                           .ipv6 = false,
                           .budget = 5s});
  ASSERT_THAT(found.error, IsOk());
  EXPECT_EQ(found.value, "203.0.113.7");
  ASSERT_EQ(first.Requests().size(), 1u);
  EXPECT_EQ(first.Requests()[0].target, "/ip");
  EXPECT_EQ(second.Requests().size(), 1u);

  // A hanging service holds the list no longer than its budget.
  first.Enqueue(ScriptedReply::Hang());
  const Result<std::string> hung =
      AskEchoList(client, {.urls = {first.Url("/")}, .ipv6 = false, .budget = 300ms});
  EXPECT_THAT(hung.error, FailsWith(::testing::EndsWith(": timed out after 1 s")));
}

}  // namespace
}  // namespace vantrel
