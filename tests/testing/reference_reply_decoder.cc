#include "tests/testing/reference_reply_decoder.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

namespace {

using Node = JsonNode;

// ---- The decoding rules applied to the tree. ----

// Hands the members of `object` to `take(folded key, value)` in document order, null values
// left out; false as soon as `take` is. Each member is thus assigned to the field its folded
// key names, and a later member overwrites what an earlier one set.
template <typename Take>
bool eachMember(const Node& object, Take take) {
  for (std::size_t i = 0; i < object.keys.size(); ++i) {
    if (object.items[i].type == Node::Type::kNull) continue;
    if (!take(FoldKey(object.keys[i]), object.items[i])) return false;
  }
  return true;
}

// Sets `out` from the text fields of `object`; false when one holds another type.
bool mapText(const Node& object, const std::vector<std::pair<std::string, std::string*>>& fields) {
  return eachMember(object, [&](const std::string& folded, const Node& value) {
    for (const auto& [name, out] : fields) {
      if (folded != name) continue;
      if (value.type != Node::Type::kString) return false;
      *out = value.text;
    }
    return true;
  });
}

// A number listed as text or as a JSON number; any other value is unreadable, never a failure.
ListedNumber listedNumber(const Node& value) {
  const ListedNumber unreadable{ListedNumber::State::kUnreadable, 0};
  if (value.type != Node::Type::kString && value.type != Node::Type::kNumber) return unreadable;
  if (value.text.empty() || value.text.find_first_not_of("0123456789") != std::string::npos) {
    return unreadable;
  }
  // Leading zeros count for nothing; twenty digits may still pass 2^64 - 1, so compare as text,
  // padded to the same width.
  const std::size_t first = value.text.find_first_not_of('0');
  const std::string text = first == std::string::npos ? "0" : value.text.substr(first);
  if (text.size() > 20) return unreadable;
  if (std::string(20 - text.size(), '0') + text > "18446744073709551615") return unreadable;
  return {ListedNumber::State::kNumber, std::stoull(text)};
}

// Sets the number fields named in `fields` from `object`.
void mapNumbers(const Node& object,
                const std::vector<std::pair<std::string, ListedNumber*>>& fields) {
  eachMember(object, [&](const std::string& folded, const Node& value) {
    for (const auto& [name, out] : fields) {
      if (folded == name) *out = listedNumber(value);
    }
    return true;
  });
}

bool mapRecord(const Node& node, RecordInfo& r) {
  if (node.type == Node::Type::kNull) return true;
  if (node.type != Node::Type::kObject) return false;
  mapNumbers(node, {{"weight", &r.Weight}});
  return mapText(node, {{"id", &r.Id},
                        {"ttl", &r.Ttl},
                        {"value", &r.Value},
                        {"enabled", &r.Enabled},
                        {"status", &r.Status},
                        {"updated_on", &r.UpdatedOn},
                        {"name", &r.Name},
                        {"line", &r.Line},
                        {"line_id", &r.LineId},
                        {"type", &r.Type},
                        {"monitor_status", &r.MonitorStatus},
                        {"remark", &r.Remark},
                        {"use_aqb", &r.UseAqb},
                        {"mx", &r.Mx}});
}

std::optional<RecordList> mapRecordList(const Node& root) {
  RecordList list;
  if (root.type == Node::Type::kNull) return list;
  if (root.type != Node::Type::kObject) return std::nullopt;
  const bool ok = eachMember(root, [&](const std::string& folded, const Node& value) {
    if (folded == "status") {
      if (value.type != Node::Type::kObject) return false;
      ListStatus s;
      if (!mapText(value,
                   {{"code", &s.Code}, {"message", &s.Message}, {"created_at", &s.CreatedAt}}))
        return false;
      list.Status = s;
    } else if (folded == "records") {
      if (value.type != Node::Type::kArray || value.items.size() > kMaxRecords) return false;
      std::vector<RecordInfo> all(value.items.size());
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (!mapRecord(value.items[i], all[i])) return false;
      }
      list.Records = all;
    } else if (folded == "info") {
      // Never a failure: anything but an object is an empty "info".
      ListInfo info;
      if (value.type == Node::Type::kObject)
        mapNumbers(value, {{"record_total", &info.RecordTotal}});
      list.Info = info;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return list;
}

std::optional<DdnsReply> mapDdnsReply(const Node& root) {
  DdnsReply reply;
  if (root.type == Node::Type::kNull) return reply;
  if (root.type != Node::Type::kObject) return std::nullopt;
  const bool ok = eachMember(root, [&](const std::string& folded, const Node& value) {
    if (folded != "status") return true;
    if (value.type != Node::Type::kObject) return false;
    DdnsStatus s;
    if (!mapText(value, {{"code", &s.Code}})) return false;
    reply.Status = s;
    return true;
  });
  if (!ok) return std::nullopt;
  return reply;
}

std::optional<ReplyStatus> mapReplyStatus(const Node& root) {
  ReplyStatus reply;
  if (root.type == Node::Type::kNull) return reply;
  if (root.type != Node::Type::kObject) return std::nullopt;
  const bool ok = eachMember(root, [&](const std::string& folded, const Node& value) {
    if (folded != "status") return true;
    if (value.type != Node::Type::kObject) return false;
    ListStatus s;
    if (!mapText(value, {{"code", &s.Code}, {"message", &s.Message}, {"created_at", &s.CreatedAt}}))
      return false;
    reply.Status = s;
    return true;
  });
  if (!ok) return std::nullopt;
  return reply;
}

}  // namespace

// Simple case folding for our lower-case ASCII key names, done on the bytes: long s and the
// Kelvin sign are the only characters outside ASCII that fold onto ASCII letters.
std::string FoldKey(const std::string& key) {
  std::string folded;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key.compare(i, 2, "\xC5\xBF") == 0) {
      folded += 's';
      i += 1;
    } else if (key.compare(i, 3, "\xE2\x84\xAA") == 0) {
      folded += 'k';
      i += 2;
    } else if (key[i] >= 'A' && key[i] <= 'Z') {
      folded += static_cast<char>(key[i] - 'A' + 'a');
    } else {
      folded += key[i];
    }
  }
  return folded;
}

ReferenceDecoding ReferenceDecode(const std::string& input) {
  ReferenceTree tree = ReferenceParse(input);
  ReferenceDecoding result;
  result.judged = tree.judged;
  result.why = std::move(tree.why);
  result.parsed = tree.parsed;
  result.parse_error = std::move(tree.parse_error);
  if (result.judged && result.parsed) {
    result.record_list = mapRecordList(*tree.root);
    result.ddns_reply = mapDdnsReply(*tree.root);
    result.reply_status = mapReplyStatus(*tree.root);
  }
  return result;
}

}  // namespace vantrel::testing
