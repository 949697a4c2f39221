// A second decoder of the record API's replies, to check DecodeRecordList, DecodeDdnsReply and
// DecodeReplyStatus against: nlohmann-json parses (tests/testing/reference_json_tree.h), and the
// decoding rules are applied here to the parsed tree, so the reference shares no code with the
// decoder. Used by the differential test and the fuzzer.
#pragma once

#include <optional>
#include <string>

#include "provider/dnspod/record_reply.h"
#include "tests/testing/reference_json_tree.h"

namespace vantrel::testing {

// Simple case folding of `key`'s bytes as it matters for our lower-case ASCII field names.
std::string FoldKey(const std::string& key);

struct ReferenceDecoding {
  // False when nlohmann cannot judge the input the way the decoder does (`why` tells); the
  // other fields are then meaningless.
  bool judged = false;
  std::string why;
  bool parsed = false;                      // nlohmann accepted the input as JSON
  std::string parse_error;                  // nlohmann's message when it did not
  std::optional<RecordList> record_list;    // what DecodeRecordList must give; nullopt: fail
  std::optional<DdnsReply> ddns_reply;      // what DecodeDdnsReply must give; nullopt: fail
  std::optional<ReplyStatus> reply_status;  // what DecodeReplyStatus must give; nullopt: fail
};

ReferenceDecoding ReferenceDecode(const std::string& input);

}  // namespace vantrel::testing
