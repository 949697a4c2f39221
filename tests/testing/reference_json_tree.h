// A JSON tree parsed by nlohmann-json (through its SAX interface, which keeps every member in
// order, duplicates included), for the reference decoders that check the project's own reply
// decoders (tests/testing/reference_reply_decoder.h, reference_api_reply_decoder.h). The
// decoding rules are applied to the tree by each reference, so no reference shares code with
// the decoder it checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

struct JsonNode {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type;
  // kString: the text. kNumber: digits alone for a whole number without sign ("162"); for any
  // other number, text that is not digits alone ("-1", "1.5e3").
  std::string text{};
  std::vector<std::string> keys{};  // kObject: keys[i] names items[i]
  std::vector<JsonNode> items{};    // kArray elements or kObject values
};

// Why an input cannot be judged by nlohmann the way the project's JSON reader reads it, or empty
// when it can.
std::string Unjudgeable(const std::string& input);

struct ReferenceTree {
  // False when nlohmann cannot judge the input the way the decoders do (`why` tells); the other
  // fields are then meaningless.
  bool judged = false;
  std::string why;
  bool parsed = false;      // nlohmann accepted the input as JSON
  std::string parse_error;  // nlohmann's message when it did not
  std::optional<JsonNode> root;
};

ReferenceTree ReferenceParse(const std::string& input);

}  // namespace vantrel::testing
