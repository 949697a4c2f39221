#include "provider/tencentcloud/api_reply.h"

#include <algorithm>

#include <utility>

#include "provider/record_limits.h"
#include "support/json/json_reader.h"

namespace vantrel {

namespace {

using Kind = JsonReader::Kind;

// Reads an object, handing each member's key to `member`, which reads or skips its value. Null
// values are skipped here: null never changes a field.
template <typename Member>
Error readObject(JsonReader& in, std::string_view what, Member member) {
  if (in.Peek() != Kind::kObject) return in.WrongType("object", what);
  if (Error e = in.BeginObject(); !e.ok()) return e;
  std::string key;
  for (;;) {
    const Result<bool> more = in.NextMember(key);
    if (!more.error.ok()) return more.error;
    if (!more.value) return {};
    if (in.Peek() == Kind::kNull) {
      if (Error e = in.ReadNull(); !e.ok()) return e;
      continue;
    }
    if (Error e = member(key); !e.ok()) return e;
  }
}

// `before` followed by `key` in double quotes. Appended piece by piece: GCC 12's -Wrestrict
// misjudges the inlined operator+(const char*, std::string&&) at -O2 (GCC bug 105329).
std::string quotedAfter(std::string_view before, std::string_view key) {
  std::string text(before);
  text += '"';
  text += key;
  text += '"';
  return text;
}

// A string value.
Error readText(JsonReader& in, std::string_view key, std::string& out) {
  if (in.Peek() == Kind::kNumber) {
    return in.Refuse(quotedAfter("cannot decode number into text ", key));
  }
  if (in.Peek() != Kind::kString) return in.WrongType("text", key);
  return in.ReadString(out);
}

// A number without sign, fraction or exponent, as its decimal digits.
Error readWholeNumber(JsonReader& in, std::string_view key, std::string& out) {
  if (in.Peek() == Kind::kString) {
    return in.Refuse(quotedAfter("cannot decode string into whole number ", key));
  }
  if (in.Peek() != Kind::kNumber) return in.WrongType("whole number", key);
  std::string text;
  if (Error e = in.ReadNumberText(text); !e.ok()) return e;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return in.Refuse(quotedAfter("", key) + " is not a whole number");
    }
  }
  out = std::move(text);
  return {};
}

// A whole number where one only helps: kept when it is one, skipped and left empty otherwise.
Error readWholeNumberIfAny(JsonReader& in, std::string& out) {
  if (in.Peek() != Kind::kNumber) return in.SkipValue();
  std::string text;
  if (Error e = in.ReadNumberText(text); !e.ok()) return e;
  const bool whole = !text.empty() && std::all_of(text.begin(), text.end(),
                                                  [](char c) { return c >= '0' && c <= '9'; });
  out = whole ? std::move(text) : std::string();
  return {};
}

Error readApiError(JsonReader& in, std::optional<ApiError>& out) {
  ApiError error;
  if (Error e = readObject(in, "Error",
                           [&](const std::string& key) {
                             if (key == "Code") return readText(in, "Code", error.Code);
                             if (key == "Message") return readText(in, "Message", error.Message);
                             return in.SkipValue();
                           });
      !e.ok()) {
    return e;
  }
  out = std::move(error);
  return {};
}

Error readRecordItem(JsonReader& in, RecordItem& record) {
  return readObject(in, "RecordList element", [&](const std::string& key) {
    if (key == "RecordId") return readWholeNumber(in, "RecordId", record.RecordId);
    if (key == "Name") return readText(in, "Name", record.Name);
    if (key == "Type") return readText(in, "Type", record.Type);
    if (key == "Value") return readText(in, "Value", record.Value);
    if (key == "Line") return readText(in, "Line", record.Line);
    if (key == "LineId") return readText(in, "LineId", record.LineId);
    if (key == "TTL") return readWholeNumberIfAny(in, record.TTL);
    return in.SkipValue();
  });
}

// A null element becomes an empty record: it keeps its place in the list but can match no
// name, so it is never chosen.
Error readRecordList(JsonReader& in, std::vector<RecordItem>& out) {
  return ReadCappedArray(in, "RecordList", kMaxRecords, out, readRecordItem);
}

// The "Response" object, replacing `out` whole: "RequestId", "Error", and whatever `member(in,
// key, reply)` reads or skips.
template <typename Reply, typename Member>
Error readResponse(JsonReader& in, Reply& out, Member member) {
  Reply reply;
  bool has_request_id = false;
  if (Error e = readObject(in, "Response",
                           [&](const std::string& key) {
                             if (key == "RequestId") {
                               has_request_id = true;
                               return readText(in, "RequestId", reply.RequestId);
                             }
                             if (key == "Error") return readApiError(in, reply.Error);
                             return member(in, key, reply);
                           });
      !e.ok()) {
    return e;
  }
  if (!has_request_id) return in.Refuse("\"Response\" without \"RequestId\"");
  out = std::move(reply);
  return {};
}

// A whole reply: {"Response": {...}} (other keys skipped) and nothing after it.
template <typename Reply, typename Member>
Error decodeReply(std::string_view body, Reply& out, Member member) {
  JsonReader in(body);
  bool has_response = false;
  if (Error e = readObject(in, "reply",
                           [&](const std::string& key) {
                             if (key != "Response") return in.SkipValue();
                             has_response = true;
                             return readResponse(in, out, member);
                           });
      !e.ok()) {
    return e;
  }
  if (Error e = in.Finish(); !e.ok()) return e;
  if (!has_response) return in.Refuse("no \"Response\" in the reply");
  return {};
}

}  // namespace

Error DecodeRecordListReply(std::string_view body, RecordListReply& out) {
  return decodeReply(body, out, [](JsonReader& in, const std::string& key, RecordListReply& reply) {
    if (key == "RecordList") return readRecordList(in, reply.RecordList);
    return in.SkipValue();
  });
}

Error DecodeStatusReply(std::string_view body, StatusReply& out) {
  return decodeReply(
      body, out, [](JsonReader& in, const std::string&, StatusReply&) { return in.SkipValue(); });
}

const RecordItem* FindRecord(const std::vector<RecordItem>& records, std::string_view name,
                             std::string_view type) {
  for (const RecordItem& record : records) {
    if (record.Name == name && record.Type == type) return &record;
  }
  return nullptr;
}

}  // namespace vantrel
