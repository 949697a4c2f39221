#include "provider/dnspod/dnspod.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/provider/dnspod/record_printers.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/record_table.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vantrel::testing::FailsAs;
using vantrel::testing::FailsWith;
using vantrel::testing::FormPostExchange;
using vantrel::testing::IsOk;

const char kApi[] = "https://api.test";
const char kListUrl[] = "https://api.test/Record.List";
const char kDdnsUrl[] = "https://api.test/Record.Ddns";
const char kModifyUrl[] = "https://api.test/Record.Modify";
const char kLogin[] = "123456,0123456789abcdef";
const std::string kDefaultLine = "\xE9\xBB\x98\xE8\xAE\xA4";  // 默认

// The record API as a script: each request is recorded and answered by the next scripted reply.
class FakeApi : public HttpExchange {
 public:
  struct Request {
    std::string url;
    Form form;
  };

  void Reply(std::string body) { replies_.push_back({std::move(body), {}}); }
  void Fail(std::string message) { replies_.push_back({"", Error::Fail(std::move(message))}); }

  Result<std::string> PostForm(const std::string& url, const Form& form) override {
    requests_.push_back({url, form});
    if (replies_.empty()) {
      ADD_FAILURE() << "unexpected request to " << url;
      return {"", Error::Fail("no reply scripted")};
    }
    Result<std::string> reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
  }
  Result<std::string> Post(const std::string& url, const RequestBody&) override {
    ADD_FAILURE() << "unexpected POST to " << url;
    return {"", Error::Fail("no POST expected")};
  }
  Result<std::string> Get(const std::string& url) override {
    ADD_FAILURE() << "unexpected GET of " << url;
    return {"", Error::Fail("no GET expected")};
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
                   const std::string& value, const std::string& ttl = "600") {
  return R"("id":")" + id + R"(","ttl":")" + ttl + R"(","value":")" + value +
         R"(","enabled":"1","status":"enabled","name":")" + name +
         R"(","line":"\u9ed8\u8ba4","line_id":"0","type":")" + type + R"(","weight":null)";
}

const char kDdnsOk[] = R"({"status":{"code":"1","message":"Action completed successful"},)"
                       R"("record":{"id":1376209877,"name":"home","value":"198.51.100.23"}})";

// "Record.Modify" answers with the record as it now is, its id as text.
const char kModifyOk[] = R"({"status":{"code":"1","message":"Action completed successful"},)"
                         R"("record":{"id":"22","name":"home","value":"2001:db8::23",)"
                         R"("status":"enable"}})";

class DnspodTest : public ::testing::Test {
 protected:
  FakeApi api_;
  DNSPod client_{kLogin, api_, kApi};
};

TEST_F(DnspodTest, PublicRequestHoldsTheLoginAndFormat) {
  EXPECT_EQ(client_.publicRequest(), (Form{{"format", {"json"}}, {"login_token", {kLogin}}}));
  EXPECT_EQ(client_.LoginToken, kLogin);
}

TEST_F(DnspodTest, GetRecordListPostsTheDomainAndCachesTheReply) {
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
  std::shared_ptr<const RecordList> fetched;
  ASSERT_THAT(client_.GetRecordList("example.com", &fetched), IsOk());

  ASSERT_EQ(api_.Requests().size(), 1u);
  EXPECT_EQ(api_.Requests()[0].url, kListUrl);
  EXPECT_EQ(api_.Requests()[0].form,
            (Form{{"domain", {"example.com"}}, {"format", {"json"}}, {"login_token", {kLogin}}}));
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->Status.Code, "1");
  ASSERT_EQ(fetched->Records.size(), 1u);
  EXPECT_EQ(fetched->Records[0].Id, "1376209877");
  EXPECT_EQ(fetched->Records[0].Line, kDefaultLine);

  // The cache keeps the snapshot after the caller lets go of it; another domain's list is
  // stored beside it, and the domain's next list replaces it.
  const std::weak_ptr<const RecordList> cached = std::exchange(fetched, nullptr);
  EXPECT_FALSE(cached.expired());
  api_.Reply(listReply({record("2", "home", "A", "203.0.113.8")}));
  ASSERT_THAT(client_.GetRecordList("example.net"), IsOk());
  EXPECT_FALSE(cached.expired());
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.9")}));
  ASSERT_THAT(client_.GetRecordList("example.com"), IsOk());
  EXPECT_TRUE(cached.expired());
}

TEST_F(DnspodTest, FindRecordListsTheDomainOnceAndReturnsTheRecord) {
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
  const Result<FoundRecord> found = client_.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(found.error, IsOk());
  EXPECT_EQ(found.value.id, "1376209877");
  EXPECT_EQ(found.value.name, "home");
  EXPECT_EQ(found.value.type, "A");
  EXPECT_EQ(found.value.value, "203.0.113.7");
  EXPECT_EQ(found.value.line, kDefaultLine);
  EXPECT_EQ(found.value.line_id, "0");
  EXPECT_THAT(api_.Urls(), ElementsAre(kListUrl));
}

TEST_F(DnspodTest, UpdatePostsTheRecordsIdAndLineName) {
  api_.Reply(listReply({record("1376209877", "home", "A", "203.0.113.7")}));
  api_.Reply(kDdnsOk);
  const Result<FoundRecord> found = client_.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(found.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", found.value, "198.51.100.23"), IsOk());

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
    const Result<FoundRecord> found = client_.FindRecord("example.com", "home", "A", {});
    ASSERT_THAT(found.error, IsOk());
    ASSERT_THAT(client_.SetRecord("example.com", found.value, "198.51.100.23"), IsOk());
    EXPECT_EQ(api_.Requests().back().form.at("record_id"), std::vector<std::string>{"11"});
  }
  // The first one is the record, whatever the second holds.
  api_.Reply(listReply(
      {record("11", "home", "A", "198.51.100.23"), record("12", "home", "A", "203.0.113.8")}));
  const Result<FoundRecord> found = client_.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(found.error, IsOk());
  EXPECT_EQ(found.value.id, "11");
  EXPECT_EQ(found.value.value, "198.51.100.23");
  EXPECT_EQ(api_.Requests().size(), 5u);
}

// An A and an AAAA record of one name: each search finds the record of its own type, with its
// TTL, whichever stands first.
TEST_F(DnspodTest, FindsTheRecordOfEachTypeUnderOneName) {
  const std::string a = record("21", "home", "A", "203.0.113.7", "600");
  const std::string aaaa = record("22", "home", "AAAA", "2001:db8::7", "120");
  for (const std::vector<std::string>& records :
       {std::vector<std::string>{a, aaaa}, std::vector<std::string>{aaaa, a}}) {
    for (const auto& [type, id, value, ttl] :
         {std::tuple<std::string, std::string, std::string, std::string>{"A", "21", "203.0.113.7",
                                                                         "600"},
          {"AAAA", "22", "2001:db8::7", "120"}}) {
      SCOPED_TRACE(type +
                   (records.front() == a ? ", the A record listed first" : ", the AAAA one first"));
      api_.Reply(listReply(records));
      const Result<FoundRecord> found = client_.FindRecord("example.com", "home", type, {});
      ASSERT_THAT(found.error, IsOk());
      EXPECT_EQ(found.value.id, id);
      EXPECT_EQ(found.value.type, type);
      EXPECT_EQ(found.value.value, value);
      EXPECT_EQ(found.value.ttl, ttl);
    }
  }
  EXPECT_EQ(api_.RepliesLeft(), 0u);
}

// "Record.Ddns" takes IPv4 addresses only: an AAAA record is set through "Record.Modify", with
// its type, line and TTL as listed, while an A record still goes through "Record.Ddns" with
// nothing more than before.
TEST_F(DnspodTest, SetsAnAaaaRecordThroughRecordModify) {
  const std::vector<std::string> records = {record("21", "home", "A", "203.0.113.7", "600"),
                                            record("22", "home", "AAAA", "2001:db8::7", "120")};
  api_.Reply(listReply(records));
  api_.Reply(kModifyOk);
  const Result<FoundRecord> aaaa = client_.FindRecord("example.com", "home", "AAAA", {});
  ASSERT_THAT(aaaa.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", aaaa.value, "2001:db8::23"), IsOk());
  api_.Reply(listReply(records));
  api_.Reply(kDdnsOk);
  const Result<FoundRecord> a = client_.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(a.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", a.value, "198.51.100.23"), IsOk());

  ASSERT_THAT(api_.Urls(), ElementsAre(kListUrl, kModifyUrl, kListUrl, kDdnsUrl));
  EXPECT_EQ(api_.Requests()[1].form, (Form{{"domain", {"example.com"}},
                                           {"format", {"json"}},
                                           {"login_token", {kLogin}},
                                           {"record_id", {"22"}},
                                           {"record_line", {kDefaultLine}},
                                           {"record_type", {"AAAA"}},
                                           {"status", {"enable"}},
                                           {"sub_domain", {"home"}},
                                           {"ttl", {"120"}},
                                           {"value", {"2001:db8::23"}}}));
  EXPECT_EQ(api_.Requests()[3].form, (Form{{"domain", {"example.com"}},
                                           {"format", {"json"}},
                                           {"login_token", {kLogin}},
                                           {"record_id", {"21"}},
                                           {"record_line", {kDefaultLine}},
                                           {"sub_domain", {"home"}},
                                           {"value", {"198.51.100.23"}}}));

  // A record listed without a TTL is changed without one: the provider keeps what it has.
  const FoundRecord no_ttl{.id = "22",
                           .name = "home",
                           .type = "AAAA",
                           .value = "2001:db8::7",
                           .line = "\xE7\x94\xB5\xE4\xBF\xA1",
                           .line_id = "10=0",
                           .enabled = "1"};
  api_.Reply(kModifyOk);
  ASSERT_THAT(client_.SetRecord("example.com", no_ttl, "2001:db8::24"), IsOk());
  EXPECT_EQ(api_.Urls().back(), kModifyUrl);
  EXPECT_EQ(api_.Requests().back().form.count("ttl"), 0u);
  EXPECT_EQ(api_.Requests().back().form.at("record_line"),
            std::vector<std::string>{"\xE7\x94\xB5\xE4\xBF\xA1"});  // 电信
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
    DNSPod client(kLogin, api, kApi);
    api.Reply(listReply(c.records));
    const Result<FoundRecord> found = client.FindRecord("example.com", "home", "A", {});
    EXPECT_THAT(api.Urls(), ElementsAre(kListUrl));
    if (c.chosen.empty()) {
      EXPECT_TRUE(found.error.IsNotFound());
      EXPECT_THAT(found.error,
                  FailsWith(StartsWith("record not found: no A record named home in example.com")));
    } else {
      ASSERT_THAT(found.error, IsOk());
      EXPECT_EQ(found.value.id, c.chosen);
    }
  }
}

// The reason names what is there instead, so that a misspelt prefix shows at once.
TEST_F(DnspodTest, RecordNotFoundNamesTheRecordsOfThatType) {
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i)
    many.push_back(record(std::to_string(i), "n" + std::to_string(i), "A", "10.0.0.1"));
  const struct {
    std::vector<std::string> records;
    const char* names;
  } cases[] = {
      {{record("1", "www", "A", "10.0.0.1"), record("2", "home", "AAAA", "2001:db8::1"),
        record("3", "@", "A", "10.0.0.1"), record("", "idless", "A", "10.0.0.1")},
       "(A records there: www, @)"},
      {many, "(A records there: n0, n1, n2, n3, n4, n5, n6, n7, n8, n9, ...)"},
  };
  for (const auto& c : cases) {
    api_.Reply(listReply(c.records));
    EXPECT_THAT(
        client_.FindRecord("example.com", "home", "A", {}).error,
        FailsAs(ErrorKind::kNotFound, "",
                std::string("record not found: no A record named home in example.com ") + c.names));
  }
}

TEST_F(DnspodTest, ListWithoutRecordsMeansRecordNotFound) {
  const char empty[] = R"({"status":{"code":"1","message":"Action completed successful"}})";
  api_.Reply(empty);
  EXPECT_THAT(client_.FindRecord("example.com", "home", "A", {}).error,
              FailsAs(ErrorKind::kNotFound, "",
                      "record not found: no A record named home in example.com (no A records "
                      "there)"));
  EXPECT_THAT(api_.Urls(), ElementsAre(kListUrl));
  // The empty list is a success, so it is cached.
  api_.Reply(empty);
  std::shared_ptr<const RecordList> fetched;
  ASSERT_THAT(client_.GetRecordList("example.com", &fetched), IsOk());
  ASSERT_NE(fetched, nullptr);
  EXPECT_THAT(fetched->Records, IsEmpty());
  const std::weak_ptr<const RecordList> cached = std::exchange(fetched, nullptr);
  EXPECT_FALSE(cached.expired());
}

TEST_F(DnspodTest, FailedListLeavesTheCacheAsItWas) {
  api_.Reply(listReply({record("1", "home", "A", "203.0.113.7")}));
  std::shared_ptr<const RecordList> fetched;
  ASSERT_THAT(client_.GetRecordList("example.com", &fetched), IsOk());
  // Held by the cache alone from here on: it lives as long as no store replaces it.
  const std::weak_ptr<const RecordList> before = std::exchange(fetched, nullptr);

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
    EXPECT_THAT(client_.GetRecordList("example.com", &fetched), FailsWith(c.message));
    EXPECT_EQ(fetched, nullptr);
    EXPECT_FALSE(before.expired());
  }

  api_.Reply("<html>502 Bad Gateway</html>");
  EXPECT_THAT(client_.GetRecordList("example.com"), FailsWith(StartsWith("json: ")));
  api_.Fail("Timeout was reached");
  EXPECT_THAT(client_.GetRecordList("example.com"), FailsWith("Timeout was reached"));
  EXPECT_FALSE(before.expired());

  // A search that fails at its list sends nothing more.
  api_.Reply(R"({"status":{"code":"-1","message":"login failed"}})");
  EXPECT_THAT(client_.FindRecord("example.com", "home", "A", {}).error, FailsWith("login failed"));
  EXPECT_EQ(api_.Requests().back().url, kListUrl);
  EXPECT_FALSE(before.expired());

  // A list that comes replaces it.
  api_.Reply(listReply({record("1", "home", "A", "203.0.113.8")}));
  ASSERT_THAT(client_.GetRecordList("example.com"), IsOk());
  EXPECT_TRUE(before.expired());
  EXPECT_EQ(api_.RepliesLeft(), 0u);
}

// The reply decides alike for "Record.Ddns" (an A record) and "Record.Modify" (an AAAA record).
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
       FailsAs(ErrorKind::kRejected, "7", "x")},
      {"no status", {"{}", {}}, FailsAs(ErrorKind::kRejected, "", "")},
      {"bare null", {"null", {}}, FailsAs(ErrorKind::kRejected, "", "")},
      {"code as a number",
       {R"({"status":{"code":1}})", {}},
       FailsWith(StartsWith("json: cannot decode number"))},
      {"not JSON", {"Bad Gateway", {}}, FailsWith(StartsWith("json: "))},
      {"exchange error",
       {"", Error::Fail("SSL certificate problem")},
       FailsAs(ErrorKind::kNoAnswer, "", "SSL certificate problem")},
  };
  const FoundRecord a{"1376209877", "home", "A", "203.0.113.7", kDefaultLine, "0"};
  FoundRecord aaaa{"1376209878", "home", "AAAA", "2001:db8::7", kDefaultLine, "0", "600"};
  aaaa.enabled = "1";
  for (const Case& c : cases) {
    for (const auto& [found, value, url] :
         {std::tuple{a, "198.51.100.23", kDdnsUrl}, std::tuple{aaaa, "2001:db8::23", kModifyUrl}}) {
      SCOPED_TRACE(std::string(c.label) + ", " + found.type);
      if (c.reply.error.ok()) {
        api_.Reply(c.reply.value);
      } else {
        api_.Fail(c.reply.error.Message());
      }
      EXPECT_THAT(client_.SetRecord("example.com", found, value), c.want);
      EXPECT_THAT(api_.Urls(), ElementsAre(url));
      api_ = FakeApi();
    }
  }
  EXPECT_EQ(api_.RepliesLeft(), 0u);
}

TEST_F(DnspodTest, ExchangeErrorOfTheListIsPassedOn) {
  api_.Reply(listReply({record("1", "home", "A", "203.0.113.7")}));
  std::shared_ptr<const RecordList> fetched;
  ASSERT_THAT(client_.GetRecordList("example.com", &fetched), IsOk());
  const std::weak_ptr<const RecordList> cached = std::exchange(fetched, nullptr);

  api_.Fail("Could not resolve host: api.test");
  EXPECT_THAT(client_.FindRecord("example.com", "home", "A", {}).error,
              FailsAs(ErrorKind::kNoAnswer, "", "Could not resolve host: api.test"));
  api_.Fail("");
  EXPECT_THAT(client_.FindRecord("example.com", "home", "A", {}).error,
              FailsAs(ErrorKind::kNoAnswer, "", ""));
  // Nothing was stored in place of the list before.
  EXPECT_FALSE(cached.expired());
}

// The kind of every failure, from either call: an account-level status code (from the one
// table) refuses the account, with DNSPod's code and message; every other answer is a failure
// of the call alone, and a failed exchange or an undecodable reply is no answer at all.
TEST_F(DnspodTest, TellsARefusedAccountFromOtherFailures) {
  using enum ErrorKind;
  struct Case {
    const char* label;
    std::string reply;  // to "Record.List", "Record.Ddns" and "Record.Modify" each; empty: the
                        // exchange fails
    ErrorKind kind;
    std::string code;
    std::string message;  // as the error carries it; null-free
  };
  const auto status = [](const std::string& code, const std::string& message) {
    return R"({"status":{"code":")" + code + R"(","message":")" + message + R"("}})";
  };
  const Case cases[] = {
      {"login failed", status("-1", "登录失败"), kAccountRefused, "-1", "登录失败"},
      {"over the API's limit", status("-2", "API使用超出限制"), kAccountHeld, "-2",
       "API使用超出限制"},
      {"no right to the interface", status("-7", "x"), kAccountRefused, "-7", "x"},
      {"login blocked", status("-8", "Login blocked"), kAccountHeld, "-8", "Login blocked"},
      // The same codes for one domain's plan fail that domain's record alone.
      {"an enterprise domain's plan", status("-7", "企业账号的域名需要升级才能设置"), kRejected,
       "-7", "企业账号的域名需要升级才能设置"},
      {"a reseller's user's domain plan", status("-8", "代理名下用户的域名需要升级才能设置"),
       kRejected, "-8", "代理名下用户的域名需要升级才能设置"},
      {"account locked", status("83", "locked"), kAccountRefused, "83", "locked"},
      {"unusual location", status("85", ""), kAccountRefused, "85", ""},
      {"function paused", status("-99", "later"), kAccountRefused, "-99", "later"},
      {"any spelling of the code", R"({"status":{"code":"1","CODE":"-8"}})", kAccountHeld, "-8",
       ""},
      {"a message holding the token is dropped", status("-1", "bad token 0123456789abcdef given"),
       kAccountRefused, "-1", ""},
      {"other status code", status("8", "x"), kRejected, "8", "x"},
      {"domain error", status("-15", "x"), kRejected, "-15", "x"},
      {"a code only looking like one", status(" -1", "x"), kRejected, " -1", "x"},
      {"reseller-only code", status("-3", "x"), kRejected, "-3", "x"},
      {"any message holding the token is dropped", status("8", "0123456789abcdef"), kRejected, "8",
       ""},
      {"exchange failure", "", kNoAnswer, "", "Could not connect"},
  };
  const FoundRecord found{"11", "home", "A", "203.0.113.7", kDefaultLine, "0"};
  FoundRecord found_aaaa{"12", "home", "AAAA", "2001:db8::7", kDefaultLine, "0", "600"};
  found_aaaa.enabled = "1";
  const char* const kCalls[] = {"list", "ddns", "modify"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeApi api;
    DNSPod client(kLogin, api, kApi);
    for (int call = 0; call < 3; ++call) {
      if (c.reply.empty()) {
        api.Fail("Could not connect");
      } else {
        api.Reply(c.reply);
      }
      const Error error = call == 0   ? client.FindRecord("example.com", "home", "A", {}).error
                          : call == 1 ? client.SetRecord("example.com", found, "198.51.100.23")
                                      : client.SetRecord("example.com", found_aaaa, "2001:db8::1");
      EXPECT_THAT(error, FailsAs(c.kind, c.code, c.message)) << kCalls[call];
    }
    EXPECT_THAT(api.Urls(), ElementsAre(kListUrl, kDdnsUrl, kModifyUrl));
    EXPECT_EQ(api.RepliesLeft(), 0u);
  }

  // The status code decides; a "Record.Ddns" message that is not text is only left out, and an
  // undecodable list is no answer.
  api_.Reply(R"({"status":{"code":"-8","message":5}})");
  EXPECT_THAT(client_.SetRecord("example.com", found, "198.51.100.23"),
              FailsAs(kAccountHeld, "-8", ""));
  api_.Reply(R"({"status":{"code":"-1","message":"登录失败"},"record":7})");
  EXPECT_THAT(client_.SetRecord("example.com", found, "198.51.100.23"),
              FailsAs(kAccountRefused, "-1", "登录失败"));
  api_.Reply("<html>");
  const Error undecodable = client_.FindRecord("example.com", "home", "A", {}).error;
  EXPECT_TRUE(undecodable.IsNoAnswer()) << undecodable.Message();
}

// The client against the record API's stand-in (tests/testing/record_table.h), which answers
// as the provider documents: each type is set through its own call, the other record of the
// same name stays as it is, and the TTL is kept.
class DnspodWithRecordTableTest : public ::testing::Test {
 protected:
  DnspodWithRecordTableTest() {
    table_.Add("example.com", {.id = "21", .name = "home", .value = "203.0.113.7"});
    table_.Add("example.com",
               {.id = "22", .name = "home", .value = "2001:db8::7", .type = "AAAA", .ttl = "120"});
  }

  testing::RecordTable table_;
  std::vector<Form> lists_;        // the forms of the "Record.List" calls, in order
  std::size_t further_pages_ = 0;  // calls of the client's hook before a further page
  FormPostExchange exchange_{[this](const std::string& url, const Form& form) {
    const std::string base = std::string(kApi) + "/";
    EXPECT_THAT(url, StartsWith(base));
    if (url == kListUrl) lists_.push_back(form);
    return Result<std::string>{table_.Answer(url.substr(base.size()), form), Error()};
  }};
  DNSPod client_{kLogin, exchange_, kApi, [this] { ++further_pages_; }};
};

// The form of a "Record.List" call; `page` adds offset and length.
Form listForm(std::optional<std::pair<std::string, std::string>> page = std::nullopt) {
  Form form{{"domain", {"example.com"}}, {"format", {"json"}}, {"login_token", {kLogin}}};
  if (page) {
    form["offset"] = {page->first};
    form["length"] = {page->second};
  }
  return form;
}

// DNSPod lists one page of a long list (3,000 records at dnsapi.cn, 500 at api.dnspod.com), and
// tells in "info" how many the domain holds: a record further down is found on the pages that
// follow. The first call stays as it was; the others ask for the next records, a page at a time.
TEST_F(DnspodWithRecordTableTest, FindsARecordPastTheFirstPage) {
  table_.SetPageSize(3);  // NS, NS, home A | home AAAA, www1, www2 | www3, far
  for (const char* name : {"www1", "www2", "www3"}) {
    table_.Add("example.com", {.id = std::string("3") + name, .name = name, .value = "192.0.2.1"});
  }
  table_.Add("example.com", {.id = "40", .name = "far", .value = "192.0.2.4"});

  const Result<FoundRecord> far = client_.FindRecord("example.com", "far", "A", {});
  ASSERT_THAT(far.error, IsOk());
  EXPECT_EQ(far.value.id, "40");
  EXPECT_EQ(far.value.value, "192.0.2.4");
  EXPECT_THAT(lists_, ElementsAre(listForm(), listForm({{"3", "3"}}), listForm({{"6", "3"}})));
  EXPECT_EQ(further_pages_, 2u);
  ASSERT_THAT(client_.SetRecord("example.com", far.value, "198.51.100.23"), IsOk());
  EXPECT_EQ(table_.Value("example.com", "far"), "198.51.100.23");

  // A record on the first page costs one call, however long the list.
  lists_.clear();
  ASSERT_THAT(client_.FindRecord("example.com", "home", "A", {}).error, IsOk());
  EXPECT_THAT(lists_, ElementsAre(listForm()));
  EXPECT_EQ(further_pages_, 2u);

  // A missing record is missing once every page has been read; the message names the records
  // of that type on all of them.
  lists_.clear();
  EXPECT_THAT(client_.FindRecord("example.com", "gone", "A", {}).error,
              FailsAs(ErrorKind::kNotFound, "",
                      "record not found: no A record named gone in example.com (A records "
                      "there: home, www1, www2, www3, far)"));
  EXPECT_EQ(lists_.size(), 3u);

  // The first match decides, also without the id a change needs; the message still names the
  // records of every page read.
  table_.Add("example.com", {.id = "", .name = "noid", .value = "192.0.2.9"});
  EXPECT_THAT(client_.FindRecord("example.com", "noid", "A", {}).error,
              FailsAs(ErrorKind::kNotFound, "",
                      "record not found: no A record named noid in example.com (A records "
                      "there: home, www1, www2, www3, far)"));
}

// However long the list, one search reads at most kMaxListPages pages, and says so.
TEST_F(DnspodWithRecordTableTest, ReadsAtMostItsPagesPerSearch) {
  table_.SetPageSize(1);
  for (std::size_t i = 0; i < kMaxListPages; ++i) {
    table_.Add("example.com", {.id = "5" + std::to_string(i),
                               .name = "n" + std::to_string(i),
                               .value = "192.0.2.5",
                               .type = "TXT"});
  }
  const std::string total = std::to_string(kMaxListPages + 4);
  EXPECT_THAT(
      client_.FindRecord("example.com", "www", "A", {}).error,
      FailsAs(ErrorKind::kNotFound, "",
              "record not found: no A record named www in example.com (A records there: "
              "home); only the first " +
                  std::to_string(kMaxListPages) + " of its " + total + " records were read"));
  EXPECT_EQ(lists_.size(), kMaxListPages);
  EXPECT_EQ(lists_.back(), listForm({{std::to_string(kMaxListPages - 1), "1"}}));
  EXPECT_EQ(further_pages_, kMaxListPages - 1);
}

// A further page that fails fails the search as the first would: the record is not decided
// missing on a part of the list. DNSPod's "10" (no records past the offset: some went while
// the pages were read) ends the list.
TEST_F(DnspodTest, AFurtherPageThatFailsFailsTheSearch) {
  const std::string first_page =
      R"({"status":{"code":"1","message":"Action completed successful"},)"
      R"("info":{"record_total":"4"},"records":[{)" +
      record("21", "home", "A", "203.0.113.7") + "},{" + record("22", "www", "A", "203.0.113.8") +
      "}]}";
  const auto status = [](const std::string& code, const std::string& message) {
    return R"({"status":{"code":")" + code + R"(","message":")" + message + R"("}})";
  };
  const struct {
    const char* label;
    std::string second;  // empty: the exchange fails
    ::testing::Matcher<const Error&> want;
  } cases[] = {
      {"exchange failure", "", FailsAs(ErrorKind::kNoAnswer, "", "Operation timed out")},
      {"undecodable", "<html>", FailsWith(StartsWith("json: "))},
      {"login refused", status("-1", "Login failed"),
       FailsAs(ErrorKind::kAccountRefused, "-1", "Login failed")},
      {"invalid offset", status("7", "Invalid offset"),
       FailsAs(ErrorKind::kRejected, "7", "Invalid offset")},
      {"no records past the offset", status("10", "Empty result"),
       FailsAs(ErrorKind::kNotFound, "",
               "record not found: no A record named far in example.com (A records there: home, "
               "www)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeApi api;
    DNSPod client(kLogin, api, kApi);
    api.Reply(first_page);
    if (c.second.empty()) {
      api.Fail("Operation timed out");
    } else {
      api.Reply(c.second);
    }
    EXPECT_THAT(client.FindRecord("example.com", "far", "A", {}).error, c.want);
    ASSERT_EQ(api.Requests().size(), 2u);
    EXPECT_EQ(api.Requests()[1].form.at("offset"), std::vector<std::string>{"2"});
    EXPECT_EQ(api.Requests()[1].form.at("length"), std::vector<std::string>{"2"});
  }
}

// "Record.Modify" resets what it is not told: the record's status to enabled and its weight to
// none. A change repeats both as listed, so a disabled record stays disabled and a weighted one
// keeps its weight; "Record.Ddns" (A records) takes neither and is sent as before.
TEST_F(DnspodWithRecordTableTest, AChangeKeepsTheRecordsStatusAndWeight) {
  table_.Add("example.com", {.id = "23",
                             .name = "off",
                             .value = "2001:db8::8",
                             .type = "AAAA",
                             .enabled = "0",
                             .weight = "20"});
  const struct {
    const char* name;
    std::string status;
    std::string weight;  // as sent; empty: not sent
  } cases[] = {{"off", "disable", "20"}, {"home", "enable", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ApiRecord before = *table_.Find("example.com", c.name, "AAAA");
    const Result<FoundRecord> found = client_.FindRecord("example.com", c.name, "AAAA", {});
    ASSERT_THAT(found.error, IsOk());
    std::optional<Form> sent;
    FormPostExchange watched{[&](const std::string& url, const Form& form) {
      sent = form;
      return exchange_.PostForm(url, form);
    }};
    DNSPod client(kLogin, watched, kApi);
    ASSERT_THAT(client.SetRecord("example.com", found.value, "2001:db8::23"), IsOk());
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(testing::FormField(*sent, "status"), c.status);
    EXPECT_EQ(sent->count("weight"), c.weight.empty() ? 0u : 1u);
    EXPECT_EQ(testing::FormField(*sent, "weight"), c.weight);
    const testing::ApiRecord after = *table_.Find("example.com", c.name, "AAAA");
    EXPECT_EQ(after.value, "2001:db8::23");
    EXPECT_EQ(after.enabled, before.enabled);
    EXPECT_EQ(after.weight, before.weight);
  }
}

// Where the list does not tell the record's state, or gives a weight that "Record.Modify" cannot
// take (0 to 100), the change would enable the record or drop its weight: it is not sent, and
// the record fails with the reason.
TEST_F(DnspodTest, AnAaaaRecordWhoseStateCannotBeKeptIsNotChanged) {
  const std::string aaaa = record("22", "home", "AAAA", "2001:db8::7");
  const std::string enabled = R"("enabled":"1",)";
  const auto without_enabled = [&] {
    std::string r = aaaa;
    r.erase(r.find(enabled), enabled.size());
    return r;
  };
  const auto weighted = [&](const std::string& weight) {
    std::string r = aaaa;
    r.replace(r.find(R"("weight":null)"), 13, R"("weight":)" + weight);
    return r;
  };
  const std::string state_unknown =
      "not changed: DNSPod lists the record neither as enabled nor as disabled, and the change "
      "would enable it";
  const std::string weight_unknown =
      "not changed: DNSPod lists the record's weight as something other than a whole number "
      "from 0 to 100, and the change would drop it";
  const struct {
    const char* label;
    std::string listed;
    std::string error;   // empty: the change is sent
    std::string weight;  // as sent
  } cases[] = {
      {"no state", without_enabled(), state_unknown, ""},
      {"another state",
       aaaa.substr(0, aaaa.find(enabled)) + R"("enabled":"yes",)" +
           aaaa.substr(aaaa.find(enabled) + enabled.size()),
       state_unknown, ""},
      {"weight as text", weighted(R"("30")"), "", "30"},
      {"weight as a number", weighted("30"), "", "30"},
      {"weight 0 (off)", weighted("0"), "", "0"},
      {"weight 100", weighted("100"), "", "100"},
      {"weight over 100", weighted("101"), weight_unknown, ""},
      {"weight as other text", weighted(R"("high")"), weight_unknown, ""},
      {"weight as a fraction", weighted("2.5"), weight_unknown, ""},
      {"weight as an object", weighted("{}"), weight_unknown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeApi api;
    DNSPod client(kLogin, api, kApi);
    api.Reply(listReply({c.listed}));
    const Result<FoundRecord> found = client.FindRecord("example.com", "home", "AAAA", {});
    ASSERT_THAT(found.error, IsOk());
    if (c.error.empty()) api.Reply(kModifyOk);
    const Error error = client.SetRecord("example.com", found.value, "2001:db8::23");
    if (c.error.empty()) {
      EXPECT_THAT(error, IsOk());
      ASSERT_THAT(api.Urls(), ElementsAre(kListUrl, kModifyUrl));
      EXPECT_EQ(api.Requests()[1].form.at("weight"), std::vector<std::string>{c.weight});
    } else {
      EXPECT_THAT(error, FailsAs(ErrorKind::kFailed, "", c.error));
      EXPECT_THAT(api.Urls(), ElementsAre(kListUrl));
    }
  }
}

TEST_F(DnspodWithRecordTableTest, SetsEachTypeThroughItsOwnCall) {
  const Result<FoundRecord> aaaa = client_.FindRecord("example.com", "home", "AAAA", {});
  ASSERT_THAT(aaaa.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", aaaa.value, "2001:db8::23"), IsOk());
  EXPECT_EQ(table_.Value("example.com", "home", "AAAA"), "2001:db8::23");
  EXPECT_EQ(table_.Value("example.com", "home"), "203.0.113.7");
  EXPECT_EQ(table_.applied_changes(), 1u);

  const Result<FoundRecord> a = client_.FindRecord("example.com", "home", "A", {});
  ASSERT_THAT(a.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", a.value, "198.51.100.23"), IsOk());
  EXPECT_EQ(table_.Value("example.com", "home"), "198.51.100.23");
  EXPECT_EQ(table_.Value("example.com", "home", "AAAA"), "2001:db8::23");
  EXPECT_EQ(table_.applied_changes(), 2u);

  const Result<FoundRecord> again = client_.FindRecord("example.com", "home", "AAAA", {});
  ASSERT_THAT(again.error, IsOk());
  EXPECT_EQ(again.value.value, "2001:db8::23");
  EXPECT_EQ(again.value.ttl, "120");
}

// What the stand-in refuses, the client reports as the provider's refusal of the call, and
// nothing changes.
TEST_F(DnspodWithRecordTableTest, RefusedChangesLeaveTheRecordsAsTheyWere) {
  const std::string line = "默认";
  const struct {
    const char* label;
    FoundRecord record;
    std::string value;
    std::string code;
  } cases[] = {
      {"IPv4 value for an AAAA record",
       {"22", "home", "AAAA", "", line, "0", "", "1"},
       "198.51.100.1",
       "34"},
      {"malformed IPv6 value",
       {"22", "home", "AAAA", "", line, "0", "", "1"},
       "2001:db8::zz",
       "34"},
      {"another record's type",
       {"21", "home", "AAAA", "", line, "0", "", "1"},
       "2001:db8::1",
       "27"},
      {"unknown id", {"99", "home", "AAAA", "", line, "0", "", "1"}, "2001:db8::1", "8"},
      {"another name", {"22", "www", "AAAA", "", line, "0", "", "1"}, "2001:db8::1", "22"},
      {"another line", {"22", "home", "AAAA", "", "电信", "0", "", "1"}, "2001:db8::1", "26"},
      {"an AAAA record through Record.Ddns", {"22", "home", "A", "", line, "0"}, "192.0.2.1", "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Error error = client_.SetRecord("example.com", c.record, c.value);
    EXPECT_EQ(error.Kind(), ErrorKind::kRejected);
    EXPECT_EQ(error.Code(), c.code);
  }
  EXPECT_EQ(table_.Value("example.com", "home"), "203.0.113.7");
  EXPECT_EQ(table_.Value("example.com", "home", "AAAA"), "2001:db8::7");
  EXPECT_EQ(table_.applied_changes(), 0u);
}

// The cache keeps what fits in its bound, dropping the least recently stored entries, and never
// keeps a list that alone passes it. Each list is given to the cache alone, so it lives exactly
// as long as the cache keeps it.
TEST(RecordCacheTest, HoldsAtMostItsBound) {
  const auto list = [](std::size_t records) {
    auto made = std::make_shared<RecordList>();
    made->Records.resize(records, RecordInfo{.Remark = std::string(100, 'r')});
    return made;
  };
  const std::size_t one = ListMemory(*list(100));
  EXPECT_GT(one, 100 * (sizeof(RecordInfo) + 100));
  RecordCache cache(3 * one);
  std::vector<std::pair<std::string, std::weak_ptr<const RecordList>>> stored;
  const auto store = [&](const std::string& domain, std::size_t records) {
    std::shared_ptr<const RecordList> made = list(records);
    stored.emplace_back(domain, made);
    cache.Store(domain, std::move(made));
  };
  // The domains of the lists still kept, in the order they were stored.
  const auto kept = [&] {
    std::vector<std::string> domains;
    for (const auto& [domain, held] : stored) {
      if (!held.expired()) domains.push_back(domain);
    }
    return domains;
  };
  store("a", 100);
  store("b", 100);
  store("c", 100);
  EXPECT_THAT(kept(), ElementsAre("a", "b", "c"));  // exactly the bound
  store("d", 100);
  EXPECT_THAT(kept(), ElementsAre("b", "c", "d"));
  store("b", 100);  // replaced in place: nothing else goes
  EXPECT_THAT(kept(), ElementsAre("c", "d", "b"));
  store("e", 100);  // "b" was stored again after "c"
  EXPECT_THAT(kept(), ElementsAre("d", "b", "e"));
  store("f", 400);
  EXPECT_THAT(kept(), IsEmpty());
}

// Many runs at once for one domain, each list reply different: every call succeeds, and a
// snapshot someone holds never changes under them, however often the entry is replaced.
TEST(ConcurrentDnspodTest, SnapshotsStayWholeAndUnchanged) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 60;
  std::atomic<int> served{0};
  FormPostExchange exchange([&](const std::string& url, const Form&) -> Result<std::string> {
    if (url == kDdnsUrl) return {kDdnsOk, {}};
    // Reply n: three records, all carrying n, the A record not yet holding the address.
    const std::string n = std::to_string(served.fetch_add(1));
    return {
        listReply({record("a" + n, "other", "A", "10.0.0.1"),
                   record("b" + n, "home", "A", "10.1.0." + n), record("c" + n, "home", "TXT", n)}),
        {}};
  });
  DNSPod client(kLogin, exchange, kApi);

  std::atomic<int> failures{0};
  // Every snapshot that the threads were handed, each thread's in its own row.
  std::vector<std::vector<std::weak_ptr<const RecordList>>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::pair<std::shared_ptr<const RecordList>, RecordList>> held;
      for (int i = 0; i < kRounds; ++i) {
        Error error;
        std::shared_ptr<const RecordList> snapshot;
        const bool search = (i + t) % 2 == 0;
        if (search) {
          const Result<FoundRecord> found = client.FindRecord("example.com", "home", "A", {});
          error = found.error.ok() ? client.SetRecord("example.com", found.value, "192.0.2.1")
                                   : found.error;
        } else {
          error = client.GetRecordList("example.com", &snapshot);
          seen[t].push_back(snapshot);
        }
        if (!error.ok()) ++failures;
        if (search) continue;  // it hands out no snapshot
        // Whole: the three records of one reply.
        if (!snapshot || snapshot->Records.size() != 3 ||
            snapshot->Records[0].Id.substr(1) != snapshot->Records[2].Value ||
            snapshot->Records[1].Id.substr(1) != snapshot->Records[2].Value) {
          ++failures;
          continue;
        }
        if (i % 10 <= 1) held.emplace_back(snapshot, *snapshot);  // one list in five
      }
      for (const auto& [snapshot, copy] : held) {
        if (!(*snapshot == copy)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(served.load(), kThreads * kRounds);
  // The cache keeps one list of the domain, the latest stored: once a list comes after them all,
  // none of the earlier ones is held any more.
  std::shared_ptr<const RecordList> last;
  ASSERT_THAT(client.GetRecordList("example.com", &last), IsOk());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Records.size(), 3u);
  for (const auto& row : seen) {
    for (const std::weak_ptr<const RecordList>& snapshot : row) EXPECT_TRUE(snapshot.expired());
  }
  const std::weak_ptr<const RecordList> cached = std::exchange(last, nullptr);
  EXPECT_FALSE(cached.expired());
}

}  // namespace
}  // namespace vantrel
