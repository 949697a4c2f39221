#include "provider/dnspod/dnspod.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/provider/record_printers.h"
#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vantrel::testing::FailsWith;
using vantrel::testing::IsOk;

const char kApi[] = "https://api.test";
const char kListUrl[] = "https://api.test/Record.List";
const char kDdnsUrl[] = "https://api.test/Record.Ddns";
const char kLogin[] = "123456,0123456789abcdef";
const std::string kDefaultLine = "\xE9\xBB\x98\xE8\xAE\xA4";  // 默认

// The record API as a script: each request is recorded and answered by the next scripted reply.
class FakeApi {
 public:
  struct Request {
    std::string url;
    Form form;
  };

  void Reply(std::string body) { replies_.push_back({std::move(body), {}}); }
  void Fail(std::string message) { replies_.push_back({"", Error::Fail(std::move(message))}); }

  FormPoster Poster() {
    return [this](const std::string& url, const Form& form) -> Result<std::string> {
      requests_.push_back({url, form});
      if (replies_.empty()) {
        ADD_FAILURE() << "unexpected request to " << url;
        return {"", Error::Fail("no reply scripted")};
      }
      Result<std::string> reply = std::move(replies_.front());
      replies_.pop_front();
      return reply;
    };
  }

  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const Request& r : requests_) urls.push_back(r.url);
    return urls;
  }
  const std::vector<Request>& Requests() const { return requests_; }
  std::size_t RepliesLeft() const { return replies_.size(); }

 private:
  std::deque<Result<std::string>> replies_;
  std::vector<Request> requests_;
};

// A "Record.List" reply holding `records`, each written as JSON members without braces.
std::string listReply(const std::vector<std::string>& records) {
  std::string body =
      R"({"status":{"code":"1","message":"Action completed successful",)"
      R"("created_at":"2024-03-02 10:15:07"},"domain":{"id":86219475,"name":"example.com"},)"
      R"("records":[)";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) body += ',';
    body += '{' + records[i] + '}';
  }
  return body + "]}";
}

std::string record(const std::string& id, const std::string& name, const std::string& type,
                   const std::string& value) {
  return R"("id":")" + id + R"(","ttl":"600","value":")" + value +
         R"(","enabled":"1","status":"enabled","name":")" + name +
         R"(","line":"\u9ed8\u8ba4","line_id":"0","type":")" + type + R"(","weight":null)";
}

const char kDdnsOk[] = R"({"status":{"code":"1","message":"Action completed successful"},)"
                       R"("record":{"id":1376209877,"name":"home","value":"198.51.100.23"}})";

class DnspodTest : public ::testing::Test {
 protected:
  FakeApi api_;
  DNSPod client_{kLogin, api_.Poster(), kApi};
};

TEST_F(DnspodTest, PublicRequestHoldsTheLoginAndFormat) {
  EXPECT_EQ(client_.publicRequest(), (Form{{"format", {"json"}}, {"login_token", {kLogin}}}));
  EXPECT_EQ(client_.LoginToken, kLogin);
}

TEST_F(DnspodTest, GetRecordListPostsTheDomainAndCachesTheReply) {
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
  ASSERT_THAT(client_.GetRecordList("example.com"), IsOk());

  ASSERT_EQ(api_.Requests().size(), 1u);
  EXPECT_EQ(api_.Requests()[0].url, kListUrl);
  EXPECT_EQ(api_.Requests()[0].form,
            (Form{{"domain", {"example.com"}}, {"format", {"json"}}, {"login_token", {kLogin}}}));
  const std::shared_ptr<const RecordList> cached = client_.RecordList.Load("example.com");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->Status.Code, "1");
  ASSERT_EQ(cached->Records.size(), 1u);
  EXPECT_EQ(cached->Records[0].Id, "1376209877");
  EXPECT_EQ(cached->Records[0].Line, kDefaultLine);
  EXPECT_EQ(client_.RecordList.Load("example.net"), nullptr);
}

TEST_F(DnspodTest, RecordAlreadyHoldingTheAddressNeedsOneRequest) {
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
  EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "203.0.113.7"), IsOk());
  EXPECT_THAT(api_.Urls(), ElementsAre(kListUrl));
}

TEST_F(DnspodTest, UpdatePostsTheRecordsIdAndLineName) {
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
  api_.Reply(kDdnsOk);
  ASSERT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"), IsOk());

  ASSERT_THAT(api_.Urls(), ElementsAre(kListUrl, kDdnsUrl));
  EXPECT_EQ(api_.Requests()[1].form, (Form{{"domain", {"example.com"}},
                                           {"format", {"json"}},
                                           {"login_token", {kLogin}},
                                           {"record_id", {"1376209877"}},
                                           {"record_line", {kDefaultLine}},
                                           {"sub_domain", {"home"}},
                                           {"value", {"198.51.100.23"}}}));
}

TEST_F(DnspodTest, OnlyTheFirstOfTwoSameNamedARecordsIsChanged) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    api_.Reply(listReply(
        {record("11", "home", "A", "203.0.113.7"), record("12", "home", "A", "203.0.113.8")}));
    api_.Reply(kDdnsOk);
    ASSERT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"), IsOk());
    EXPECT_EQ(api_.Requests().back().form.at("record_id"), std::vector<std::string>{"11"});
  }
  // The first already holding the address settles it, whatever the second holds.
  api_.Reply(listReply(
      {record("11", "home", "A", "198.51.100.23"), record("12", "home", "A", "203.0.113.8")}));
  EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"), IsOk());
  EXPECT_EQ(api_.Requests().size(), 5u);
}

TEST_F(DnspodTest, ChoosesTheARecordWhereverItStands) {
  struct Case {
    const char* label;
    std::vector<std::string> records;
    std::string chosen;  // empty: none is
  };
  const Case cases[] = {
      {"after another type",
       {record("1", "home", "CNAME", "x.example.net."), record("2", "home", "A", "10.0.0.1")},
       "2"},
      {"before another type",
       {record("3", "home", "A", "10.0.0.1"), record("4", "home", "AAAA", "2001:db8::1")},
       "3"},
      {"after other names",
       {record("5", "homes", "A", "10.0.0.1"), record("6", "Home", "A", "10.0.0.1"),
        record("7", "@", "A", "10.0.0.1"), record("8", "home", "A", "10.0.0.1")},
       "8"},
      {"type compared exactly", {record("9", "home", "a", "10.0.0.1")}, ""},
      {"only other types", {record("10", "home", "TXT", "x"), record("11", "home", "MX", "y")}, ""},
      {"an A record without an id", {record("", "home", "A", "10.0.0.1")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeApi api;
    DNSPod client(kLogin, api.Poster(), kApi);
    api.Reply(listReply(c.records));
    if (c.chosen.empty()) {
      EXPECT_THAT(client.SetDdnsRecord("example.com", "home", "198.51.100.23"),
                  FailsWith("record not found"));
      EXPECT_THAT(api.Urls(), ElementsAre(kListUrl));
    } else {
      api.Reply(kDdnsOk);
      ASSERT_THAT(client.SetDdnsRecord("example.com", "home", "198.51.100.23"), IsOk());
      ASSERT_THAT(api.Urls(), ElementsAre(kListUrl, kDdnsUrl));
      EXPECT_EQ(api.Requests()[1].form.at("record_id"), std::vector<std::string>{c.chosen});
    }
  }
}

TEST_F(DnspodTest, ListWithoutRecordsMeansRecordNotFound) {
  api_.Reply(R"({"status":{"code":"1","message":"Action completed successful"}})");
  EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"),
              FailsWith("record not found"));
  EXPECT_THAT(api_.Urls(), ElementsAre(kListUrl));
  // The empty list was a success, so it is cached.
  ASSERT_NE(client_.RecordList.Load("example.com"), nullptr);
  EXPECT_THAT(client_.RecordList.Load("example.com")->Records, IsEmpty());
}

TEST_F(DnspodTest, FailedListLeavesTheCacheAsItWas) {
  api_.Reply(listReply({record("1", "home", "A", "203.0.113.7")}));
  ASSERT_THAT(client_.GetRecordList("example.com"), IsOk());
  const std::shared_ptr<const RecordList> before = client_.RecordList.Load("example.com");

  struct Case {
    const char* label;
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"provider's message verbatim",
       R"({"status":{"code":"-1","message":"\u767b\u5f55\u5931\u8d25 ","created_at":"x"}})",
       "\xE7\x99\xBB\xE5\xBD\x95\xE5\xA4\xB1\xE8\xB4\xA5 "},  // 登录失败
      {"empty message", R"({"status":{"code":"8"}})", ""},
      {"code compared exactly", R"({"status":{"code":"01","message":"m"},"records":[]})", "m"},
      {"code with a space", R"({"status":{"code":"1 ","message":"m"}})", "m"},
      {"bare null", "null", ""},
      {"failure with records", R"({"status":{"code":"2","message":"m"},"records":[{"id":"9"}]})",
       "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    api_.Reply(c.body);
    EXPECT_THAT(client_.GetRecordList("example.com"), FailsWith(c.message));
    EXPECT_EQ(client_.RecordList.Load("example.com"), before);
  }

  api_.Reply("<html>502 Bad Gateway</html>");
  EXPECT_THAT(client_.GetRecordList("example.com"), FailsWith(StartsWith("json: ")));
  api_.Fail("Timeout was reached");
  EXPECT_THAT(client_.GetRecordList("example.com"), FailsWith("Timeout was reached"));
  EXPECT_EQ(client_.RecordList.Load("example.com"), before);

  // An update that fails at its list step sends nothing more.
  api_.Reply(R"({"status":{"code":"-1","message":"login failed"}})");
  EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"),
              FailsWith("login failed"));
  EXPECT_EQ(api_.Requests().back().url, kListUrl);
  EXPECT_EQ(client_.RecordList.Load("example.com"), before);
  EXPECT_EQ(api_.RepliesLeft(), 0u);
}

TEST_F(DnspodTest, DdnsReplyDecidesTheOutcome) {
  struct Case {
    const char* label;
    Result<std::string> reply;
    ::testing::Matcher<Error> want;
  };
  const Case cases[] = {
      {"code 1", {kDdnsOk, {}}, IsOk()},
      {"code 1, keys in another case", {R"({"STATUS":{"Code":"1"}})", {}}, IsOk()},
      {"other code",
       {R"({"status":{"code":"7","message":"x"}})", {}},
       FailsWith("update record error")},
      {"no status", {"{}", {}}, FailsWith("update record error")},
      {"bare null", {"null", {}}, FailsWith("update record error")},
      {"code as a number",
       {R"({"status":{"code":1}})", {}},
       FailsWith(StartsWith("json: cannot decode number"))},
      {"not JSON", {"Bad Gateway", {}}, FailsWith(StartsWith("json: "))},
      {"exchange error",
       {"", Error::Fail("SSL certificate problem")},
       FailsWith("SSL certificate problem")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
    if (c.reply.error.ok()) {
      api_.Reply(c.reply.value);
    } else {
      api_.Fail(c.reply.error.Message());
    }
    EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"), c.want);
    EXPECT_EQ(api_.Requests().back().url, kDdnsUrl);
  }
  EXPECT_EQ(api_.RepliesLeft(), 0u);
}

TEST_F(DnspodTest, ExchangeErrorOfTheListIsPassedOn) {
  api_.Fail("Could not resolve host: api.test");
  EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"),
              FailsWith("Could not resolve host: api.test"));
  api_.Fail("");
  EXPECT_THAT(client_.SetDdnsRecord("example.com", "home", "198.51.100.23"), FailsWith(""));
  EXPECT_EQ(client_.RecordList.Load("example.com"), nullptr);
}

// The kind of every outcome, from either call: an account-level status code (from the one
// table) refuses the account, with DNSPod's code and message; every other answer is a failure
// of the call alone, and a failed exchange or an undecodable reply is no answer at all.
TEST_F(DnspodTest, TellsARefusedAccountFromOtherOutcomes) {
  using Kind = RecordCallOutcome::Kind;
  struct Case {
    const char* label;
    std::string list_reply;  // empty: the list exchange fails
    const char* ddns_reply;  // null: no update is sent; "": the update's exchange fails
    Kind kind;
    AccountRefusal refusal;  // kAccountRefused only
  };
  const std::string record_elsewhere = listReply({record("11", "home", "A", "203.0.113.7")});
  const std::string record_there = listReply({record("11", "home", "A", "198.51.100.23")});
  const auto listStatus = [](const std::string& code, const std::string& message) {
    return R"({"status":{"code":")" + code + R"(","message":")" + message + R"("}})";
  };
  const Case cases[] = {
      {"login failed",
       listStatus("-1", "登录失败"),
       nullptr,
       Kind::kAccountRefused,
       {"-1", "登录失败", AccountPause::kGrowing}},
      {"over the API's limit",
       listStatus("-2", "API使用超出限制"),
       nullptr,
       Kind::kAccountRefused,
       {"-2", "API使用超出限制", AccountPause::kHour}},
      {"no right to the interface",
       listStatus("-7", "x"),
       nullptr,
       Kind::kAccountRefused,
       {"-7", "x", AccountPause::kGrowing}},
      {"login blocked",
       listStatus("-8", "Login blocked"),
       nullptr,
       Kind::kAccountRefused,
       {"-8", "Login blocked", AccountPause::kHour}},
      {"account locked",
       listStatus("83", "locked"),
       nullptr,
       Kind::kAccountRefused,
       {"83", "locked", AccountPause::kGrowing}},
      {"unusual location",
       listStatus("85", ""),
       nullptr,
       Kind::kAccountRefused,
       {"85", "", AccountPause::kGrowing}},
      {"function paused",
       listStatus("-99", "later"),
       nullptr,
       Kind::kAccountRefused,
       {"-99", "later", AccountPause::kGrowing}},
      {"any spelling of the code",
       R"({"status":{"code":"1","CODE":"-8"}})",
       nullptr,
       Kind::kAccountRefused,
       {"-8", "", AccountPause::kHour}},
      {"a message holding the token is dropped",
       listStatus("-1", "bad token 0123456789abcdef given"),
       nullptr,
       Kind::kAccountRefused,
       {"-1", "", AccountPause::kGrowing}},
      {"other status code", listStatus("8", "x"), nullptr, Kind::kAnswered, {}},
      {"domain error", listStatus("-15", "x"), nullptr, Kind::kAnswered, {}},
      {"a code only looking like one", listStatus(" -1", "x"), nullptr, Kind::kAnswered, {}},
      {"reseller-only code", listStatus("-3", "x"), nullptr, Kind::kAnswered, {}},
      {"exchange failure", "", nullptr, Kind::kNoAnswer, {}},
      {"undecodable list", "<html>", nullptr, Kind::kNoAnswer, {}},
      {"record not found", listReply({}), nullptr, Kind::kAnswered, {}},
      {"update refused for the record",
       record_elsewhere,
       R"({"status":{"code":"8"}})",
       Kind::kAnswered,
       {}},
      {"update's exchange failure", record_elsewhere, "", Kind::kAnswered, {}},
      {"update refuses the login",
       record_elsewhere,
       R"({"status":{"code":"-1","message":"登录失败"},"record":7})",
       Kind::kAccountRefused,
       {"-1", "登录失败", AccountPause::kGrowing}},
      {"update over the limit",
       record_elsewhere,
       R"({"status":{"code":"-2"}})",
       Kind::kAccountRefused,
       {"-2", "", AccountPause::kHour}},
      // The status code decides; a message that is not text is only left out.
      {"update refusal with a number for a message",
       record_elsewhere,
       R"({"status":{"code":"-8","message":5}})",
       Kind::kAccountRefused,
       {"-8", "", AccountPause::kHour}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeApi api;
    DNSPod client(kLogin, api.Poster(), kApi);
    if (c.list_reply.empty()) {
      api.Fail("Could not connect");
    } else {
      api.Reply(c.list_reply);
    }
    if (c.ddns_reply != nullptr && *c.ddns_reply == '\0') {
      api.Fail("Could not connect");
    } else if (c.ddns_reply != nullptr) {
      api.Reply(c.ddns_reply);
    }
    const RecordCallOutcome outcome = client.UpdateRecord("example.com", "home", "198.51.100.23");
    EXPECT_FALSE(outcome.error.ok());
    EXPECT_EQ(outcome.kind, c.kind);
    if (c.kind == Kind::kAccountRefused) {
      EXPECT_EQ(outcome.refusal, c.refusal);
    }
    EXPECT_EQ(api.RepliesLeft(), 0u);
    // The same list reply to "Record.List" alone.
    if (c.ddns_reply != nullptr) continue;
    if (c.list_reply.empty()) {
      api.Fail("Could not connect");
    } else {
      api.Reply(c.list_reply);
    }
    const RecordCallOutcome listed = client.FetchRecordList("example.com");
    EXPECT_EQ(listed.kind, c.kind);
    if (c.kind == Kind::kAccountRefused) {
      EXPECT_EQ(listed.refusal, c.refusal);
    }
  }
  // Success is an answer too.
  FakeApi api;
  DNSPod client(kLogin, api.Poster(), kApi);
  api.Reply(record_there);
  const RecordCallOutcome done = client.UpdateRecord("example.com", "home", "198.51.100.23");
  EXPECT_THAT(done.error, IsOk());
  EXPECT_EQ(done.kind, Kind::kAnswered);
}

// The cache keeps what fits in its bound, dropping the least recently stored or loaded entries,
// and never keeps a list that alone passes it.
TEST(RecordCacheTest, HoldsAtMostItsBound) {
  const auto list = [](std::size_t records) {
    auto made = std::make_shared<RecordList>();
    made->Records.resize(records, RecordInfo{.Remark = std::string(100, 'r')});
    return made;
  };
  const std::size_t one = ListMemory(*list(100));
  EXPECT_GT(one, 100 * (sizeof(RecordInfo) + 100));
  RecordCache cache(3 * one);
  cache.Store("a", list(100));
  cache.Store("b", list(100));
  cache.Store("c", list(100));
  EXPECT_EQ(cache.Bytes(), 3 * one);
  ASSERT_NE(cache.Load("a"), nullptr);
  cache.Store("d", list(100));
  EXPECT_EQ(cache.Load("b"), nullptr);
  cache.Store("c", list(100));  // replaced in place: nothing else goes
  EXPECT_EQ(cache.Bytes(), 3 * one);
  for (const char* kept : {"a", "c", "d"}) EXPECT_NE(cache.Load(kept), nullptr) << kept;
  cache.Store("e", list(400));
  EXPECT_EQ(cache.Bytes(), 0u);
  for (const char* gone : {"a", "c", "d", "e"}) EXPECT_EQ(cache.Load(gone), nullptr) << gone;
}

// Many runs at once for one domain, each list reply different: every call succeeds, and a
// snapshot someone holds never changes under them, however often the entry is replaced.
TEST(ConcurrentDnspodTest, SnapshotsStayWholeAndUnchanged) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 60;
  std::atomic<int> served{0};
  const FormPoster poster = [&](const std::string& url, const Form&) -> Result<std::string> {
    if (url == kDdnsUrl) return {kDdnsOk, {}};
    // Reply n: three records, all carrying n, the A record not yet holding the address.
    const std::string n = std::to_string(served.fetch_add(1));
    return {
        listReply({record("a" + n, "other", "A", "10.0.0.1"),
                   record("b" + n, "home", "A", "10.1.0." + n), record("c" + n, "home", "TXT", n)}),
        {}};
  };
  DNSPod client(kLogin, poster, kApi);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::pair<std::shared_ptr<const RecordList>, RecordList>> held;
      for (int i = 0; i < kRounds; ++i) {
        const Error error = (i + t) % 2 == 0
                                ? client.SetDdnsRecord("example.com", "home", "192.0.2.1")
                                : client.GetRecordList("example.com");
        if (!error.ok()) ++failures;
        std::shared_ptr<const RecordList> snapshot = client.RecordList.Load("example.com");
        // Whole: the three records of one reply.
        if (!snapshot || snapshot->Records.size() != 3 ||
            snapshot->Records[0].Id.substr(1) != snapshot->Records[2].Value ||
            snapshot->Records[1].Id.substr(1) != snapshot->Records[2].Value) {
          ++failures;
          continue;
        }
        if (i % 10 == 0) held.emplace_back(snapshot, *snapshot);
      }
      for (const auto& [snapshot, copy] : held) {
        if (!(*snapshot == copy)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(served.load(), kThreads * kRounds);
  const std::shared_ptr<const RecordList> last = client.RecordList.Load("example.com");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Records.size(), 3u);
}

}  // namespace
}  // namespace vantrel
