#include "tests/testing/reference_api_reply_decoder.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "provider/record_limits.h"

namespace vantrel::testing {

namespace {

using Type = JsonNode::Type;

// Hands the members of `object` to `take(key, value)` in document order, null values left out;
// false as soon as `take` is. Keys match exactly, and a later member overwrites what an earlier
// one set.
template <typename Take>
bool eachMember(const JsonNode& object, Take take) {
  for (std::size_t i = 0; i < object.keys.size(); ++i) {
    if (object.items[i].type == Type::kNull) continue;
    if (!take(object.keys[i], object.items[i])) return false;
  }
  return true;
}

bool text(const JsonNode& value, std::string& out) {
  if (value.type != Type::kString) return false;
  out = value.text;
  return true;
}

bool isWhole(const JsonNode& value) {
  return value.type == Type::kNumber && !value.text.empty() &&
         std::all_of(value.text.begin(), value.text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool mapApiError(const JsonNode& node, std::optional<ApiError>& out) {
  if (node.type != Type::kObject) return false;
  ApiError error;
  const bool ok = eachMember(node, [&](const std::string& key, const JsonNode& value) {
    if (key == "Code") return text(value, error.Code);
    if (key == "Message") return text(value, error.Message);
    return true;
  });
  if (ok) out = std::move(error);
  return ok;
}

bool mapRecordItem(const JsonNode& node, RecordItem& item) {
  if (node.type == Type::kNull) return true;
  if (node.type != Type::kObject) return false;
  return eachMember(node, [&](const std::string& key, const JsonNode& value) {
    if (key == "RecordId") {
      if (!isWhole(value)) return false;
      item.RecordId = value.text;
      return true;
    }
    if (key == "Name") return text(value, item.Name);
    if (key == "Type") return text(value, item.Type);
    if (key == "Value") return text(value, item.Value);
    if (key == "Line") return text(value, item.Line);
    if (key == "LineId") return text(value, item.LineId);
    // Kept when it is a whole number, emptied by another number, left by anything else.
    if (key == "TTL" && value.type == Type::kNumber) item.TTL = isWhole(value) ? value.text : "";
    return true;
  });
}

bool mapRecordList(const JsonNode& node, std::vector<RecordItem>& out) {
  if (node.type != Type::kArray || node.items.size() > kMaxRecords) return false;
  std::vector<RecordItem> items(node.items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!mapRecordItem(node.items[i], items[i])) return false;
  }
  out = std::move(items);
  return true;
}

// The whole reply: an object whose last "Response" is an object holding "RequestId" as text;
// `member(key, value, reply)` maps the members of "Response" other than "RequestId" and "Error".
template <typename Reply, typename Member>
std::optional<Reply> mapReply(const JsonNode& root, Member member) {
  if (root.type != Type::kObject) return std::nullopt;
  std::optional<Reply> out;
  const bool ok = eachMember(root, [&](const std::string& key, const JsonNode& response) {
    if (key != "Response") return true;
    if (response.type != Type::kObject) return false;
    Reply reply;
    bool has_request_id = false;
    const bool response_ok =
        eachMember(response, [&](const std::string& field, const JsonNode& value) {
          if (field == "RequestId") {
            has_request_id = true;
            return text(value, reply.RequestId);
          }
          if (field == "Error") return mapApiError(value, reply.Error);
          return member(field, value, reply);
        });
    if (!response_ok || !has_request_id) return false;
    out = std::move(reply);
    return true;
  });
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

ReferenceApiDecoding ReferenceDecodeApiReply(const std::string& input) {
  ReferenceTree tree = ReferenceParse(input);
  ReferenceApiDecoding result;
  result.judged = tree.judged;
  result.why = std::move(tree.why);
  result.parsed = tree.parsed;
  result.parse_error = std::move(tree.parse_error);
  if (!result.judged || !result.parsed) return result;
  result.record_list = mapReply<RecordListReply>(
      *tree.root, [](const std::string& key, const JsonNode& value, RecordListReply& reply) {
        return key != "RecordList" || mapRecordList(value, reply.RecordList);
      });
  result.status = mapReply<StatusReply>(
      *tree.root, [](const std::string&, const JsonNode&, StatusReply&) { return true; });
  return result;
}

}  // namespace vantrel::testing
