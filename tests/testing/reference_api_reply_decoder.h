// A second decoder of API 3.0's replies, to check DecodeRecordListReply and DecodeStatusReply
// (provider/tencentcloud/api_reply.h) against: nlohmann-json parses
// (tests/testing/reference_json_tree.h), and the decoding rules are applied here to the parsed
// tree, so the reference shares no code with the decoder. Used by the API 3.0 reply fuzzer.
#pragma once

#include <optional>
#include <string>

#include "provider/tencentcloud/api_reply.h"
#include "tests/testing/reference_json_tree.h"

namespace vantrel::testing {

struct ReferenceApiDecoding {
  // False when nlohmann cannot judge the input the way the decoder does (`why` tells); the
  // other fields are then meaningless.
  bool judged = false;
  std::string why;
  bool parsed = false;      // nlohmann accepted the input as JSON
  std::string parse_error;  // nlohmann's message when it did not
  std::optional<RecordListReply>
      record_list;                    // what DecodeRecordListReply must give; nullopt: fail
  std::optional<StatusReply> status;  // what DecodeStatusReply must give; nullopt: fail
};

ReferenceApiDecoding ReferenceDecodeApiReply(const std::string& input);

}  // namespace vantrel::testing
