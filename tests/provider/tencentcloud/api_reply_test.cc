/*
 * Feeds JSON replies, written out as literals, to DecodeRecordListReply and DecodeStatusReply and
 * compares the decoded struct or the error text with what is expected. A reply that carries an API
 * error still decodes: the error lands in the Error field, and the decoder itself fails only when
 * it refuses the JSON or its shape. Unknown keys, nulls and repeats pass, while a record id of the
 * wrong type or an absent RequestId does not. FindRecord is tried last, on hand-made records
 * without any decoding.
 */
#include "provider/tencentcloud/api_reply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "provider/record_limits.h"
#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using vantrel::testing::FailsWith;
using vantrel::testing::IsOk;

// Has to stay above kSampleList, which splices it in: namespace-scope objects of one file are
// initialized in the order they are written. The first sample record spells the same characters as
// escapes, so both must decode to these bytes.
const std::string kDefaultLine = "\xE9\xBB\x98\xE8\xAE\xA4";  // 默认

// Shaped like DescribeRecordList's documented reply: numbers for ids, TTL and MX, a null weight,
// a boolean, a count object, the line name as \u escapes in one record and raw in the other.
const std::string kSampleList = R"json({
  "Response": {
    "RecordCountInfo": {"SubdomainCount": 2, "ListCount": 2, "TotalCount": 2},
    "RecordList": [
      {"RecordId": 556507778, "Value": "f1g1ns1.dnspod.net.", "Status": "ENABLE",
       "UpdatedOn": "2021-03-28 11:27:09", "Name": "@", "Line": "\u9ed8\u8ba4", "LineId": "0",
       "Type": "NS", "Weight": null, "MonitorStatus": "", "Remark": "", "TTL": 86400, "MX": 0,
       "DefaultNS": true},
      {"RecordId": 556507779, "Value": "203.0.113.7", "Status": "ENABLE",
       "UpdatedOn": "2024-03-01 22:41:12", "Name": "home", "Line": ")json" +
                                kDefaultLine + R"json(", "LineId": "0",
       "Type": "A", "Weight": null, "MonitorStatus": "", "Remark": "router", "TTL": 600,
       "MX": 0, "DefaultNS": false}
    ],
    "RequestId": "ab4f1426-ea15-42ea-8183-dc1b44151166"
  }
})json";

// RecordId and TTL arrive as JSON numbers and are kept as text: 86400 becomes "86400". Status,
// Weight, MX and DefaultNS have no place in the expected records, so their mixed types, null and
// boolean among them, must not disturb the decoding.
TEST(ApiReplyTest, DecodesARecordList) {
  RecordListReply reply;
  ASSERT_THAT(DecodeRecordListReply(kSampleList, reply), IsOk());
  EXPECT_EQ(reply, (RecordListReply{.RequestId = "ab4f1426-ea15-42ea-8183-dc1b44151166",
                                    .Error = std::nullopt,
                                    .RecordList = {{.RecordId = "556507778",
                                                    .Name = "@",
                                                    .Type = "NS",
                                                    .Value = "f1g1ns1.dnspod.net.",
                                                    .Line = kDefaultLine,
                                                    .LineId = "0",
                                                    .TTL = "86400"},
                                                   {.RecordId = "556507779",
                                                    .Name = "home",
                                                    .Type = "A",
                                                    .Value = "203.0.113.7",
                                                    .Line = kDefaultLine,
                                                    .LineId = "0",
                                                    .TTL = "600"}}}));
}

// The TTL only serves to keep it through a change: anything but a whole number leaves it empty
// and never fails the list.
TEST(ApiReplyTest, ATtlThatIsNoWholeNumberIsLeftOut) {
  // The values are pasted in as raw JSON, so the quoted 600 is a JSON string and [600] an array.
  // "6e2" equals 600 in value but is left out too, since only plain digits count.
  for (const std::string ttl : {"600.5", "-1", "6e2", "\"600\"", "null", "[600]"}) {
    SCOPED_TRACE(ttl);
    RecordListReply reply;
    ASSERT_THAT(DecodeRecordListReply(R"({"Response":{"RecordList":[{"RecordId":7,"TTL":)" + ttl +
                                          R"(}],"RequestId":"r"}})",
                                      reply),
                IsOk());
    // Stops the test before element 0 is read. The id "7" then shows that only the TTL was
    // dropped.
    ASSERT_EQ(reply.RecordList.size(), 1u);
    EXPECT_EQ(reply.RecordList[0].TTL, "");
    EXPECT_EQ(reply.RecordList[0].RecordId, "7");
  }
}

TEST(ApiReplyTest, DecodesAFailure) {
  const std::string body = R"({"Response": {"Error": {"Code": "ResourceNotFound.NoDataOfRecord",
      "Message": "\u8bb0\u5f55\u5217\u8868\u4e3a\u7a7a\u3002"},
      "RequestId": "ed93f3cb-f35e-473f-b9f3-0d451b8b79c6"}})";
  RecordListReply list;
  ASSERT_THAT(DecodeRecordListReply(body, list), IsOk());
  EXPECT_EQ(list, (RecordListReply{.RequestId = "ed93f3cb-f35e-473f-b9f3-0d451b8b79c6",
                                   .Error = ApiError{.Code = "ResourceNotFound.NoDataOfRecord",
                                                     .Message = "记录列表为空。"},
                                   .RecordList = {}}));
  // The same body goes through the second decoder. list.Error, compared with literals above, is
  // the expected value, so both must read an error alike.
  StatusReply status;
  ASSERT_THAT(DecodeStatusReply(body, status), IsOk());
  EXPECT_EQ(status, (StatusReply{.RequestId = "ed93f3cb-f35e-473f-b9f3-0d451b8b79c6",
                                 .Error = list.Error}));
}

TEST(ApiReplyTest, DecodesModifyDynamicDnsSuccess) {
  StatusReply status;
  ASSERT_THAT(DecodeStatusReply(R"({"Response":{"RecordId":162,"RequestId":"r-1"}})", status),
              IsOk());
  EXPECT_EQ(status, (StatusReply{.RequestId = "r-1", .Error = std::nullopt}));
}

// Where the reply varies harmlessly, the decoder goes along.
TEST(ApiReplyTest, SkipsNullsUnknownKeysAndRepeats) {
  // The whole reply is compared, so anything left over from a skipped or replaced part would show.
  // In the second case the record named "a" vanishes with the first "Response", and "third" wins
  // over "second".
  const struct {
    std::string body;
    RecordListReply decoded;
  } cases[] = {
      // Null keeps a field, a null element is an empty record, an unknown key is skipped
      // whatever it holds; keys match exactly, so "recordid" is an unknown key.
      {R"({"Response":{"RequestId":"r","Extra":{"a":[1,2.5e3,{"b":null}]},"RecordList":[null,
          {"RecordId":1,"Name":null,"Type":"A","recordid":"9","Value":"v"}]}})",
       {.RequestId = "r",
        .Error = std::nullopt,
        .RecordList = {{}, {.RecordId = "1", .Type = "A", .Value = "v"}}}},
      // A field given twice keeps the later value; a second "Response" replaces the first whole.
      {R"({"Response":{"RequestId":"first","RecordList":[{"Name":"a"}]},
          "Response":{"RequestId":"second","RequestId":"third"}})",
       {.RequestId = "third", .Error = std::nullopt, .RecordList = {}}},
      // Keys beside "Response" are skipped; the error's unknown fields too.
      {R"({"Other":1,"Response":{"Error":{"Code":"X","Detail":[1]},"RequestId":"r"}})",
       {.RequestId = "r", .Error = ApiError{.Code = "X", .Message = ""}, .RecordList = {}}},
  };
  for (const auto& c : cases) {
    RecordListReply reply;
    ASSERT_THAT(DecodeRecordListReply(c.body, reply), IsOk()) << c.body;
    EXPECT_EQ(reply, c.decoded) << c.body;
  }
}

// Where a wrong reply could pass for a good one, the decoder refuses it.
TEST(ApiReplyTest, RefusesWhatCouldPassForASuccess) {
  // A decoded reply without Error reads as a success, so an empty "Response" has to fail instead
  // of giving an empty reply. Offsets count from zero: in {"Response":{}} the inner object closes
  // at 13 and the error names 14, just past it. In the 01 case, 55 is the 0 and 56 the 1 that may
  // not follow it. Unlike a bad TTL, a bad record id fails the whole list.
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"{}", "json: no \"Response\" in the reply at offset 2"},
      {"null", "json: cannot decode null into object \"reply\" at offset 0"},
      {"", "json: unexpected end of input at offset 0"},
      {R"({"Response":{}})", "json: \"Response\" without \"RequestId\" at offset 14"},
      {R"({"Response":{"RequestId":null}})", "json: \"Response\" without \"RequestId\""},
      {R"({"Response":[]})", "json: cannot decode array into object \"Response\""},
      {R"({"Response":{"RequestId":7}})", "json: cannot decode number into text \"RequestId\""},
      {R"({"Response":{"RequestId":"r","Error":"x"}})",
       "json: cannot decode string into object \"Error\""},
      {R"({"Response":{"RequestId":"r","Error":{"Code":1}}})",
       "json: cannot decode number into text \"Code\""},
      {R"({"Response":{"RequestId":"r","RecordList":{}}})",
       "json: cannot decode object into array \"RecordList\""},
      {R"({"Response":{"RequestId":"r","RecordList":[{"RecordId":"162"}]}})",
       "json: cannot decode string into whole number \"RecordId\""},
      {R"({"Response":{"RequestId":"r","RecordList":[{"RecordId":-1}]}})",
       "json: \"RecordId\" is not a whole number"},
      {R"({"Response":{"RequestId":"r","RecordList":[{"RecordId":1.5}]}})",
       "json: \"RecordId\" is not a whole number"},
      {R"({"Response":{"RequestId":"r","RecordList":[{"RecordId":true}]}})",
       "json: cannot decode boolean into whole number \"RecordId\""},
      {R"({"Response":{"RequestId":"r","RecordList":[{"Value":1}]}})",
       "json: cannot decode number into text \"Value\""},
      {R"({"Response":{"RequestId":"r","RecordList":[true]}})",
       "json: cannot decode boolean into object \"RecordList element\""},
      {R"({"Response":{"RequestId":"r"}} x)", "json: unexpected character 'x'"},
      {R"({"Response":{"RequestId":"r","RecordList":[{"RecordId":01}]}})",
       "json: unexpected character '1' at offset 56"},
      {R"({"Response":{"RequestId":"r","RecordList":[{"Name":"a"})",
       "json: unexpected end of input"},
      {"<html><body>502 Bad Gateway</body></html>", "json: unexpected character '<' at offset 0"},
  };
  for (const auto& c : cases) {
    RecordListReply reply;
    // Only the beginning is compared, so a row may leave out the offset.
    EXPECT_THAT(DecodeRecordListReply(c.body, reply), FailsWith(StartsWith(c.error))) << c.body;
  }
}

TEST(ApiReplyTest, RefusesMoreRecordsThanTheLimit) {
  std::string body = R"({"Response":{"RequestId":"r","RecordList":[)";
  // The bound is inclusive, so the list gets one element more than the limit: 10001 for a limit of
  // 10000. Nulls are enough, because a null element counts as an empty record.
  for (std::size_t i = 0; i <= kMaxRecords; ++i) body += i == 0 ? "null" : ",null";
  body += "]}}";
  RecordListReply reply;
  EXPECT_THAT(DecodeRecordListReply(body, reply),
              FailsWith(HasSubstr("more than 10000 elements in \"RecordList\"")));
}

TEST(ApiReplyTest, FindsTheFirstRecordOfTheNameAndType) {
  // Record "1" fails on the type and "2" on the capital letter; "3" and "4" both match, so the
  // order decides between them.
  const std::vector<RecordItem> records = {
      {.RecordId = "1", .Name = "home", .Type = "AAAA"},
      {.RecordId = "2", .Name = "Home", .Type = "A"},
      {.RecordId = "3", .Name = "home", .Type = "A"},
      {.RecordId = "4", .Name = "home", .Type = "A"},
  };
  // The type is "A" when left out. No match gives a null pointer, so this check comes before the
  // result is dereferenced.
  ASSERT_NE(FindRecord(records, "home"), nullptr);
  EXPECT_EQ(FindRecord(records, "home")->RecordId, "3");
  EXPECT_EQ(FindRecord(records, "home", "AAAA")->RecordId, "1");
  EXPECT_EQ(FindRecord(records, "www"), nullptr);
  EXPECT_EQ(FindRecord({}, "home"), nullptr);
}

}  // namespace
}  // namespace vantrel
