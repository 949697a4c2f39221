#include "provider/dnspod/record_reply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/json/json_reader.h"
#include "tests/provider/dnspod/record_printers.h"
#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using vantrel::testing::FailsWith;
using vantrel::testing::IsOk;

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kDefaultLine = "\xE9\xBB\x98\xE8\xAE\xA4";  // 默认

// A reply shaped like the provider's: text ids, numbers and a null in fields we do not read,
// numeric ids in the unlisted "domain" object, the line name as \u escapes.
const char kSampleList[] = R"json({
  "status": {"code": "1", "message": "Action completed successful",
             "created_at": "2024-03-02 10:15:07"},
  "domain": {"id": 86219475, "name": "example.com", "punycode": "example.com",
             "grade": "DP_Free", "owner": "owner@example.net", "ext_status": "", "ttl": 600,
             "min_ttl": 600, "dnspod_ns": ["f1g1ns1.dnspod.net", "f1g1ns2.dnspod.net"],
             "status": "enable", "can_handle_at_ns": true},
  "info": {"sub_domains": "2", "record_total": "2", "records_num": "2"},
  "records": [
    {"id": "1376209841", "ttl": "86400", "value": "f1g1ns1.dnspod.net.", "enabled": "1",
     "status": "enabled", "updated_on": "2024-01-05 09:00:00", "name": "@",
     "line": "\u9ed8\u8ba4", "line_id": "0", "type": "NS", "weight": null,
     "monitor_status": "", "remark": "", "use_aqb": "no", "mx": "0", "hold": "hold"},
    {"id": "1376209877", "ttl": "600", "value": "203.0.113.7", "enabled": "1",
     "status": "enabled", "updated_on": "2024-03-01 22:41:12", "name": "home",
     "line": "\u9ed8\u8ba4", "line_id": "0", "type": "A", "weight": null,
     "monitor_status": "", "remark": "router", "use_aqb": "no", "mx": "0"}
  ]
})json";

RecordList sampleListRecords() {
  return RecordList{.Status = {.Code = "1",
                               .Message = "Action completed successful",
                               .CreatedAt = "2024-03-02 10:15:07"},
                    .Records = {
                        {.Id = "1376209841",
                         .Ttl = "86400",
                         .Value = "f1g1ns1.dnspod.net.",
                         .Enabled = "1",
                         .Status = "enabled",
                         .UpdatedOn = "2024-01-05 09:00:00",
                         .Name = "@",
                         .Line = kDefaultLine,
                         .LineId = "0",
                         .Type = "NS",
                         .MonitorStatus = "",
                         .Remark = "",
                         .UseAqb = "no",
                         .Mx = "0"},
                        {.Id = "1376209877",
                         .Ttl = "600",
                         .Value = "203.0.113.7",
                         .Enabled = "1",
                         .Status = "enabled",
                         .UpdatedOn = "2024-03-01 22:41:12",
                         .Name = "home",
                         .Line = kDefaultLine,
                         .LineId = "0",
                         .Type = "A",
                         .MonitorStatus = "",
                         .Remark = "router",
                         .UseAqb = "no",
                         .Mx = "0"},
                    }};
}

// The sample as decoded: its records, and "info"'s "record_total" "2".
RecordList sampleListDecoded() {
  RecordList list = sampleListRecords();
  list.Info.RecordTotal = {ListedNumber::State::kNumber, 2};
  return list;
}

// The bytes of a literal, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

RecordList withCode(std::string code) { return RecordList{.Status = {.Code = std::move(code)}}; }

struct ListCase {
  const char* label;
  std::string body;
  std::optional<RecordList> want;  // nullopt: the decode fails
};

void checkListCases(const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.label);
    SCOPED_TRACE(::testing::PrintToString(c.body));
    RecordList got;
    const Error error = DecodeRecordList(c.body, got);
    if (c.want) {
      ASSERT_THAT(error, IsOk());
      EXPECT_EQ(got, *c.want);
    } else {
      EXPECT_THAT(error, FailsWith(StartsWith("json: ")));
    }
  }
}

TEST(RecordReplyTest, DecodesTheProvidersReplies) {
  checkListCases({
      {"full list", kSampleList, sampleListDecoded()},
      {"failure reply",
       R"({"status":{"code":"10","message":"\u8bb0\u5f55\u5217\u8868\u4e3a\u7a7a",)"
       R"("created_at":"2024-03-02 10:15:07"}})",
       RecordList{.Status = {.Code = "10",
                             .Message = "\xE8\xAE\xB0\xE5\xBD\x95\xE5\x88\x97\xE8\xA1\xA8"
                                        "\xE4\xB8\xBA\xE7\xA9\xBA",  // 记录列表为空
                             .CreatedAt = "2024-03-02 10:15:07"}}},
      {"no records key", R"({"status":{"code":"1"}})", withCode("1")},
      {"empty records", R"({"status":{"code":"1"},"records":[]})", withCode("1")},
  });

  DdnsReply ddns;
  ASSERT_THAT(DecodeDdnsReply(R"({"status":{"code":"1","message":"Action completed successful",)"
                              R"("created_at":"2024-03-02 10:16:40"},)"
                              R"("record":{"id":1376209877,"name":"home",)"
                              R"("value":"198.51.100.23","status":"enable"}})",
                              ddns),
              IsOk());
  EXPECT_EQ(ddns.Status.Code, "1");
}

// "info"'s "record_total" pages the list and a record's "weight" is kept through a change: both
// are read as text or as a number, and nothing in them fails the decode, since an unexpected
// shape must not cost the records that the reply lists.
TEST(RecordReplyTest, ReadsTheListTotalAndWeightsAsTextOrNumber) {
  using State = ListedNumber::State;
  const ListedNumber absent{};
  const ListedNumber unreadable{State::kUnreadable, 0};
  const auto number = [](std::uint64_t n) { return ListedNumber{State::kNumber, n}; };
  const struct {
    const char* label;
    std::string json;  // the value of "record_total" and of "weight"
    ListedNumber want;
  } cases[] = {
      {"text", R"("3000")", number(3000)},
      {"number", "3000", number(3000)},
      {"zero", R"("0")", number(0)},
      {"leading zeros in text", R"("0042")", number(42)},
      {"largest", "18446744073709551615", number(18446744073709551615u)},
      {"too large", "18446744073709551616", unreadable},
      {"too large in text", R"("99999999999999999999")", unreadable},
      {"negative", "-3", unreadable},
      {"negative zero", "-0", unreadable},
      {"fraction", "1.0", unreadable},
      {"exponent", "3e3", unreadable},
      {"empty text", R"("")", unreadable},
      {"other text", R"("3000 records")", unreadable},
      {"boolean", "true", unreadable},
      {"array", "[3000]", unreadable},
      {"object", R"({"n":3000})", unreadable},
      {"null", "null", absent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RecordList got;
    ASSERT_THAT(DecodeRecordList(R"({"status":{"code":"1"},"INFO":{"Record_Total":)" + c.json +
                                     R"(},"records":[{"name":"home","weight":)" + c.json + "}]}",
                                 got),
                IsOk());
    EXPECT_EQ(got.Info.RecordTotal, c.want);
    ASSERT_EQ(got.Records.size(), 1u);
    EXPECT_EQ(got.Records[0].Weight, c.want);
    EXPECT_EQ(got.Records[0].Name, "home");
  }
  checkListCases({
      {"no info", R"({"status":{"code":"1"},"records":[]})", withCode("1")},
      {"info as an empty array (what PHP makes of an empty map)",
       R"({"status":{"code":"1"},"info":[],"records":[]})", withCode("1")},
      {"info as text", R"({"status":{"code":"1"},"info":"3000"})", withCode("1")},
      {"a later info replaces the earlier whole",
       R"({"status":{"code":"1"},"info":{"record_total":"7"},"Info":{"sub_domains":"7"}})",
       withCode("1")},
      {"a null info changes nothing",
       R"({"status":{"code":"1"},"info":{"record_total":7},"info":null})",
       RecordList{.Status = {.Code = "1"}, .Info = {.RecordTotal = number(7)}}},
      {"broken JSON inside info still fails", R"({"status":{"code":"1"},"info":{"record_total":})",
       std::nullopt},
  });
}

TEST(RecordReplyTest, MatchesKeysWithoutRegardToCase) {
  checkListCases({
      {"any letter case",
       R"({"STATUS":{"Code":"1","MESSAGE":"ok"},"Records":[{"ID":"7","nAmE":"www","TYPE":"A",)"
       R"("Line_ID":"0"}]})",
       RecordList{.Status = {.Code = "1", .Message = "ok"},
                  .Records = {{.Id = "7", .Name = "www", .LineId = "0", .Type = "A"}}}},
      {"long s and Kelvin sign fold onto s and k",
       "{\"\xC5\xBFtatu\xC5\xBF\":{\"code\":\"1\"},"
       "\"records\":[{\"remar\xE2\x84\xAA\":\"x\",\"U\xC5\xBF\xC3\x89_aqb\":\"no\"}]}",
       RecordList{.Status = {.Code = "1"}, .Records = {{.Remark = "x"}}}},
      {"dotted and dotless i do not fold onto i",
       "{\"records\":[{\"\xC4\xB1"
       "d\":\"1\",\"\xC4\xB0"
       "d\":\"2\",\"\xC4\xB0"
       "D\":\"3\"}]}",
       RecordList{.Records = {{}}}},
      {"escaped key", R"({"status":{"\u0063ode":"1","\u0043ODE":"2"}})", withCode("2")},
      {"near misses are other keys", R"({"status":{"code ":"2"," code":"3","codes":"4"}})",
       RecordList{}},
      {"keys of the wrong level are not found",
       R"({"code":"1","records":[{"created_at":"2","code":"3"}]})", RecordList{.Records = {{}}}},
  });
}

TEST(RecordReplyTest, TheLaterKeyCountsWhateverItsSpelling) {
  checkListCases({
      {"exact then folded", R"({"status":{"code":"1","CODE":"2"}})", withCode("2")},
      {"folded then exact", R"({"status":{"CODE":"2","code":"1"}})", withCode("1")},
      {"a failure code after a success code", R"({"status":{"code":"1","Code":"-1"}})",
       withCode("-1")},
      {"a success code after a failure code", R"({"status":{"code":"-1","CODE":"1"}})",
       withCode("1")},
      {"later of two exact", R"({"status":{"code":"1","code":"3"}})", withCode("3")},
      {"later of two folded", R"({"status":{"Code":"1","CODE":"2"}})", withCode("2")},
      {"last of three spellings", R"({"status":{"CODE":"2","code":"1","Code":"3"}})",
       withCode("3")},
      {"a later null does not count", R"({"status":{"CODE":"2","code":null}})", withCode("2")},
      {"later object replaces the earlier whole",
       R"({"status":{"code":"1","message":"m"},"status":{"code":"2"}})", withCode("2")},
      {"later folded object replaces the exact one",
       R"({"status":{"code":"1"},"Status":{"code":"2","message":"m"}})",
       RecordList{.Status = {.Code = "2", .Message = "m"}}},
      {"later records list replaces the earlier",
       R"({"Records":[{"id":"1"},{"id":"2"}],"RECORDS":[{"id":"3"}]})",
       RecordList{.Records = {{.Id = "3"}}}},
      {"later folded records list wins", R"({"records":[{"id":"1"}],"RECORDS":[{"id":"3"}]})",
       RecordList{.Records = {{.Id = "3"}}}},
      {"within a record too", R"({"records":[{"Name":"a","name":"b","NAME":"c"}]})",
       RecordList{.Records = {{.Name = "c"}}}},
  });
  DdnsReply ddns;
  ASSERT_THAT(DecodeDdnsReply(R"({"status":{"code":"1","CODE":"0"}})", ddns), IsOk());
  EXPECT_EQ(ddns.Status.Code, "0");
}

TEST(RecordReplyTest, NullChangesNothing) {
  checkListCases({
      {"top-level null", "null", RecordList{}},
      {"top-level null amid white space", " \r\n\tnull \n", RecordList{}},
      {"null objects and list", R"({"status":null,"records":null})", RecordList{}},
      {"null after a value", R"({"status":{"code":"1"},"status":null})", withCode("1")},
      {"null text after a value", R"({"status":{"code":"1","code":null,"message":null}})",
       withCode("1")},
      {"null list after a list", R"({"records":[{"id":"1"}],"records":null})",
       RecordList{.Records = {{.Id = "1"}}}},
      {"null elements are empty records", R"({"records":[null,{"name":"a"},null]})",
       RecordList{.Records = {{}, {.Name = "a"}, {}}}},
      {"unlisted null", R"({"weight":null})", RecordList{}},
  });
  DdnsReply ddns;
  ASSERT_THAT(DecodeDdnsReply("null", ddns), IsOk());
  EXPECT_EQ(ddns, DdnsReply{});
}

TEST(RecordReplyTest, FailsOnValuesOfAnotherType) {
  checkListCases({
      {"code as number", R"({"status":{"code":1}})", std::nullopt},
      {"code as boolean", R"({"status":{"code":true}})", std::nullopt},
      {"code as object", R"({"status":{"code":{}}})", std::nullopt},
      {"code as array", R"({"status":{"code":["1"]}})", std::nullopt},
      {"status as text", R"({"status":"1"})", std::nullopt},
      {"status as array", R"({"status":[]})", std::nullopt},
      {"records as object", R"({"records":{}})", std::nullopt},
      {"records as text", R"({"records":""})", std::nullopt},
      {"record as text", R"({"records":["a"]})", std::nullopt},
      {"record as array", R"({"records":[[]]})", std::nullopt},
      {"numeric record id", R"({"records":[{"id":1376209877}]})", std::nullopt},
      {"numeric ttl", R"({"records":[{"ttl":600}]})", std::nullopt},
      {"wrong type under a later key", R"({"status":{"code":"1","CODE":1}})", std::nullopt},
      {"wrong type under a replaced key", R"({"status":{"CODE":1,"code":"1"}})", std::nullopt},
      {"wrong type under a folded key", R"({"status":{"CODE":1}})", std::nullopt},
      {"wrong type inside a later object", R"({"status":{"code":"1"},"STATUS":{"code":1}})",
       std::nullopt},
      {"top-level array", "[]", std::nullopt},
      {"top-level text", R"("{}")", std::nullopt},
      {"top-level number", "1", std::nullopt},
      {"top-level true", "true", std::nullopt},
  });

  DdnsReply ddns;
  EXPECT_THAT(DecodeDdnsReply(R"({"status":{"code":1}})", ddns),
              FailsWith("json: cannot decode number into text \"code\" at offset 18"));
  RecordList list;
  EXPECT_THAT(DecodeRecordList("[]", list),
              FailsWith("json: cannot decode array into object \"reply\" at offset 0"));
  // Only the status code is listed in a Record.Ddns reply; the rest is skipped.
  ASSERT_THAT(DecodeDdnsReply(R"({"status":{"code":"1","message":5},"records":7})", ddns), IsOk());
  EXPECT_EQ(ddns.Status.Code, "1");
}

// The status alone, with its message, from a reply of either call: the status object follows
// the record list's rules, and everything else is skipped, whatever it holds.
TEST(RecordReplyTest, ReplyStatusReadsTheStatusOfAnyReply) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<ListStatus> want;  // nullopt: the decode fails
  };
  const std::vector<Case> cases = {
      {"a Record.Ddns refusal",
       R"({"status":{"code":"-1","message":"\u767b\u5f55\u5931\u8d25","created_at":"t"},)"
       R"("record":{"id":16909160}})",
       ListStatus{.Code = "-1", .Message = "登录失败", .CreatedAt = "t"}},
      {"records of any type are skipped", R"({"status":{"code":"-8"},"records":7})",
       ListStatus{.Code = "-8"}},
      {"folded keys, the later object whole",
       R"({"STATUS":{"Message":"a","code":"2"},"status":{"CODE":"-2"}})", ListStatus{.Code = "-2"}},
      {"null", "null", ListStatus{}},
      {"no status", R"({"record":{}})", ListStatus{}},
      {"a message that is not text", R"({"status":{"code":"-8","message":5}})", std::nullopt},
      {"a status that is not an object", R"({"status":"-1"})", std::nullopt},
      {"top-level array", "[]", std::nullopt},
      {"trailing text", R"({"status":{"code":"-1"}} x)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyStatus got;
    const Error error = DecodeReplyStatus(c.body, got);
    ASSERT_EQ(error.ok(), c.want.has_value()) << (error.ok() ? "" : error.Message());
    if (c.want) {
      EXPECT_EQ(got, ReplyStatus{*c.want});
    }
  }
}

TEST(RecordReplyTest, SkipsUnlistedKeysWithoutConvertingThem) {
  checkListCases({
      {"huge numbers",
       R"({"status":{"code":"1","ttl":1e400},"domain":{"id":123456789012345678901234567890,)"
       R"("min":-1e-400}})",
       withCode("1")},
      {"every kind of value",
       R"({"a":[1,-2.5e3,true,false,null,"s",{"b":[{}]}],"status":{"x":{},"code":"1"},)"
       R"("records":[{"weight":null,"extra":[[]],"id":"9"}]})",
       RecordList{.Status = {.Code = "1"}, .Records = {{.Id = "9"}}}},
      {"bytes that are not UTF-8 in skipped keys and values",
       "{\"\xFF\":\"\xFE\",\"status\":{\"c\xC3\":1,\"code\":\"1\"}}", withCode("1")},
      {"lone surrogates in skipped strings", R"({"\uDC00":"\uD800","status":{"code":"1"}})",
       withCode("1")},
      // Skipped values must still be JSON.
      {"malformed skipped number", R"({"x":01,"status":{"code":"1"}})", std::nullopt},
      {"malformed skipped array", R"({"x":[1,],"status":{"code":"1"}})", std::nullopt},
      {"malformed skipped object", R"({"x":{"a"},"status":{"code":"1"}})", std::nullopt},
      {"malformed skipped literal", R"({"x":nan})", std::nullopt},
  });
}

TEST(RecordReplyTest, ReplacesWhatIsNotUnicodeInsideText) {
  checkListCases({
      {"invalid bytes",
       "{\"status\":{\"message\":\"a\xFF"
       "b\xE9\xBB\"}}",
       RecordList{.Status = {.Message = "a" + kFffd + "b" + kFffd + kFffd}}},
      {"lone surrogate escapes", R"({"status":{"message":"\uD800x\uDFFF"}})",
       RecordList{.Status = {.Message = kFffd + "x" + kFffd}}},
      {"surrogate pair", R"({"records":[{"remark":"\ud83d\ude00"}]})",
       RecordList{.Records = {{.Remark = "\xF0\x9F\x98\x80"}}}},
      {"invalid bytes in a key match nothing", "{\"status\":{\"code\xFF\":\"1\"}}", RecordList{}},
      {"escaped NUL is kept", R"({"status":{"message":"a\u0000b"}})",
       RecordList{.Status = {.Message = std::string("a\0b", 3)}}},
      {"raw NUL inside text", bytes("{\"status\":{\"message\":\"a\0b\"}}"), std::nullopt},
      {"raw NUL after the reply", bytes("{}\0"), std::nullopt},
  });
}

TEST(RecordReplyTest, FailsOnMalformedOrTrailingInput) {
  checkListCases({
      {"empty body", "", std::nullopt},
      {"white space only", " \n", std::nullopt},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>", std::nullopt},
      {"truncated", R"({"status":{"code":"1"})", std::nullopt},
      {"trailing text", R"({"status":{"code":"1"}} x)", std::nullopt},
      {"two objects", "{}{}", std::nullopt},
      {"trailing comma", R"({"status":{"code":"1"},})", std::nullopt},
      {"trailing form feed", "{}\f", std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF{}", std::nullopt},
      {"trailing white space is fine", "{} \t\r\n", RecordList{}},
  });
}

TEST(RecordReplyTest, LimitsRecordsToTenThousand) {
  // A JSON array of `count` copies of `element`.
  const auto array = [](std::size_t count, const std::string& element) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i > 0 ? "," : "") + element;
    return out + "]";
  };
  const auto reply = [&](std::size_t count, const std::string& element) {
    return R"({"status":{"code":"1"},"records":)" + array(count, element) + "}";
  };
  struct Case {
    const char* label;
    std::string body;
    bool ok;
  };
  const Case cases[] = {
      {"at the limit", reply(kMaxRecords, "{}"), true},
      {"nulls at the limit", reply(kMaxRecords, "null"), true},
      {"one over", reply(kMaxRecords + 1, "{}"), false},
      {"one null over", reply(kMaxRecords + 1, "null"), false},
      {"a 4 MiB reply of empty records", reply((4 << 20) / 3, "{}"), false},
      {"in a list that a later one replaces",
       R"({"records":)" + array(kMaxRecords + 1, "null") + R"(,"Records":[]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordList got;
    const Error error = DecodeRecordList(c.body, got);
    if (c.ok) {
      ASSERT_THAT(error, IsOk());
      EXPECT_EQ(got.Records.size(), kMaxRecords);
    } else {
      EXPECT_THAT(error, FailsWith(HasSubstr("more than 10000 elements in \"records\"")));
    }
  }
}

// A reply within one of the decoder's limits, or past it.
struct LimitCase {
  const char* label;
  std::string body;
  bool ok;  // within the limit: decodes; past it: fails with the limit's error
};

// Decodes each case's body as a record list: those within the limit decode, the others fail
// with an error that names the limit (`limit_error`).
template <std::size_t N>
void ExpectDecodedWithinLimit(const LimitCase (&cases)[N], const std::string& limit_error) {
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecordList got;
    const Error error = DecodeRecordList(c.body, got);
    if (c.ok) {
      EXPECT_THAT(error, IsOk());
    } else {
      EXPECT_THAT(error, FailsWith(HasSubstr(limit_error)));
    }
  }
}

// Each invalid byte decodes to U+FFFD, three bytes: the decoded texts of one reply, however they
// are spread over its fields, stay within 4 MiB as the reply itself does.
TEST(RecordReplyTest, LimitsTheDecodedTextToFourMebibytes) {
  constexpr std::size_t kLimit = JsonReader::kMaxTextBytes;
  const auto invalid = [](std::size_t bytes) { return std::string(bytes, '\xFF'); };
  const auto list = [](const std::string& message, const std::string& remark) {
    return R"({"status":{"code":"1","message":")" + message + R"("},"records":[{"remark":")" +
           remark + R"("}]})";
  };
  // The keys and the code take a few dozen bytes of the limit too.
  const LimitCase cases[] = {
      {"invalid bytes within the limit", list(invalid((kLimit - 1024) / 3), ""), true},
      {"invalid bytes past it", list(invalid(kLimit / 3 + 1), ""), false},
      {"spread over two fields", list(invalid(kLimit / 6 + 1), invalid(kLimit / 6 + 1)), false},
      {"plain text within the limit", list(std::string(kLimit - 1024, 'a'), ""), true},
      {"a message of 4 MiB of invalid bytes", list(invalid(4 << 20), ""), false},
  };
  ExpectDecodedWithinLimit(cases, "json: decoded text larger than 4194304 bytes");
}

TEST(RecordReplyTest, LimitsNestingToTenThousandLevels) {
  const auto arrays = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const std::size_t max = JsonReader::kMaxDepth;
  // The reply object counts as one level, a record inside "records" as three.
  const LimitCase cases[] = {
      {"at the limit under an ignored key", "{\"x\":" + arrays(max - 1) + "}", true},
      {"one over", "{\"x\":" + arrays(max) + "}", false},
      {"inside a record at the limit", "{\"records\":[{\"x\":" + arrays(max - 3) + "}]}", true},
      {"inside a record one over", "{\"records\":[{\"x\":" + arrays(max - 2) + "}]}", false},
      {"100,000 levels under an ignored key", "{\"x\":" + arrays(100'000) + "}", false},
      {"100,000 levels, never closed", "{\"x\":" + std::string(100'000, '['), false},
  };
  ExpectDecodedWithinLimit(cases, "nesting deeper than 10000 levels");
}

}  // namespace
}  // namespace vantrel
