// The replies of DNSPod's API 3.0 record calls and their decoding with the project's JSON reader
// (support/json/json_reader.h). Every reply is one object, "Response", holding "RequestId"
// and, for a failure, "Error" with "Code" and "Message"
// (https://cloud.tencent.com/document/api/1427/56191, "返回结果"); DescribeRecordList's success
// holds "RecordList" (https://cloud.tencent.com/document/api/1427/56166), ModifyDynamicDNS's only
// the record's id.
//
// Decoding is strict where a wrong reply could pass for a good one:
//  - the reply must be an object with a "Response" object that holds "RequestId" as text:
//    anything else fails, so that no reply counts as a success without saying so;
//  - keys match exactly (API 3.0 spells each one way); keys not listed are skipped whatever they
//    hold (checked as JSON, never converted); a field given twice keeps the later value;
//  - null never changes a field; a null element of "RecordList" is an empty RecordItem;
//  - "RecordId" must be a whole number, every other listed field text, "Error" an object and
//    "RecordList" an array; a value of another type fails, as do malformed JSON, trailing
//    non-white-space and more than kMaxRecords (provider/record_limits.h) records;
//  - invalid UTF-8 and lone surrogate escapes inside strings become U+FFFD (as the reader does).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace vantrel {

// A failure as the API states it.
struct ApiError {
  std::string Code{};     // "AuthFailure.SignatureFailure" (provider/tencentcloud/api_codes.h)
  std::string Message{};  // the API's explanation, as received

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

// One record of DescribeRecordList's "RecordList". (The empty initializers let designated
// initializers name only the fields they set.)
struct RecordItem {
  std::string RecordId{};  // the number's decimal digits, as received
  std::string Name{};
  std::string Type{};
  std::string Value{};
  std::string Line{};  // "默认"
  std::string LineId{};
  // The record's TTL in seconds, decimal digits as received; empty when the reply gives none or
  // anything but a whole number (it only serves to keep the TTL through a change).
  std::string TTL{};

  friend bool operator==(const RecordItem&, const RecordItem&) = default;
};

// The reply of DescribeRecordList.
struct RecordListReply {
  std::string RequestId{};
  std::optional<ApiError> Error{};  // set: the call failed
  std::vector<RecordItem> RecordList{};

  friend bool operator==(const RecordListReply&, const RecordListReply&) = default;
};

// The status alone of any reply (ModifyDynamicDNS's): the rest is skipped, whatever it holds.
struct StatusReply {
  std::string RequestId{};
  std::optional<ApiError> Error{};

  friend bool operator==(const StatusReply&, const StatusReply&) = default;
};

// Decode `body` into `out`, which should be freshly constructed. On failure returns the
// decoder's error (what `out` holds then is unspecified).
Error DecodeRecordListReply(std::string_view body, RecordListReply& out);
Error DecodeStatusReply(std::string_view body, StatusReply& out);

// The record an update is about: the first of `records` whose Name equals `name` and whose Type
// equals `type`; null when there is none.
const RecordItem* FindRecord(const std::vector<RecordItem>& records, std::string_view name,
                             std::string_view type = "A");

}  // namespace vantrel
