#include "tests/testing/reference_json_tree.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "support/utf8.h"

namespace vantrel::testing {

namespace {

// The decoders fail on deeper nesting; nlohmann has no such limit.
constexpr std::size_t kDecoderMaxDepth = 10'000;

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<JsonNode> root;
  int error_id = 0;  // nlohmann's exception id when the parse failed
  std::string error_text;
  bool too_deep = false;  // stopped on nesting deeper than the decoders allow

  bool null() override { return add({JsonNode::Type::kNull}); }
  bool boolean(bool) override { return add({JsonNode::Type::kBool}); }
  // nlohmann gives a number with a minus sign ("-0" too) as an integer, one without as
  // unsigned, and one with a fraction or exponent, or beyond 64 bits, as a double with its text.
  bool number_integer(number_integer_t value) override {
    // Piece by piece: GCC 12's -Wrestrict misfires on "-" + string in Release builds.
    std::string text(1, '-');
    text += std::to_string(value);
    return add({JsonNode::Type::kNumber, std::move(text)});
  }
  bool number_unsigned(number_unsigned_t value) override {
    return add({JsonNode::Type::kNumber, std::to_string(value)});
  }
  bool number_float(number_float_t, const string_t& text) override {
    return add({JsonNode::Type::kNumber, text});
  }
  bool string(string_t& val) override { return add({JsonNode::Type::kString, val}); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JsonNode::Type::kObject); }
  bool key(string_t& val) override {
    open_.back().keys.push_back(val);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonNode::Type::kArray); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error_id = ex.id;
    error_text = ex.what();
    return false;
  }

 private:
  bool open(JsonNode::Type type) {
    if (open_.size() == kDecoderMaxDepth) {
      too_deep = true;
      return false;
    }
    open_.push_back({type});
    return true;
  }
  bool add(JsonNode node) {
    if (open_.empty()) {
      root = std::move(node);
    } else {
      open_.back().items.push_back(std::move(node));
    }
    return true;
  }
  bool close() {
    JsonNode done = std::move(open_.back());
    open_.pop_back();
    return add(std::move(done));
  }

  std::vector<JsonNode> open_;
};

}  // namespace

// Such inputs are left to the table tests:
//  - bytes that are not UTF-8: nlohmann rejects them, we replace them;
//  - a raw NUL byte: nlohmann takes it for the end of input and accepts "{}\0junk";
//  - a leading byte order mark: nlohmann skips one; we follow RFC 8259 without it.
std::string Unjudgeable(const std::string& input) {
  if (ToValidUtf8(input) != input) return "not UTF-8";
  if (input.find('\0') != std::string::npos) return "raw NUL";
  if (input.rfind("\xEF\xBB\xBF", 0) == 0) return "byte order mark";
  return "";
}

ReferenceTree ReferenceParse(const std::string& input) {
  ReferenceTree result;
  result.why = Unjudgeable(input);
  if (!result.why.empty()) return result;
  TreeBuilder tree;
  result.parsed = nlohmann::json::sax_parse(input.begin(), input.end(), &tree);
  // nlohmann refuses escapes of lone surrogates, which we read as U+FFFD, and fails on
  // numbers beyond the range of a double (error 406), which we never convert.
  if (!result.parsed) {
    if (tree.too_deep) {
      result.why = "nesting deeper than the decoder allows";
      return result;
    }
    if (tree.error_id == 406) {
      result.why = "number out of range";
      return result;
    }
    if (tree.error_text.find("surrogate") != std::string::npos) {
      result.why = "lone surrogate escape";
      return result;
    }
    result.parse_error = tree.error_text;
  }
  result.judged = true;
  result.root = std::move(tree.root);
  return result;
}

}  // namespace vantrel::testing
