#include "provider/dnspod/record_reply.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "support/json/json_reader.h"
#include "support/utf8.h"

namespace vantrel {

namespace {

using Kind = JsonReader::Kind;

// One field of a record: its JSON key (lower-case ASCII) and how a non-null value is read into
// `out`, checking its type.
template <typename T>
struct Field {
  std::string_view key;
  Error (*decode)(JsonReader& in, T& out, std::string_view key);
};

// True when `key` equals `name` under Unicode simple case folding. `name` is lower-case ASCII,
// and the only characters outside ASCII that fold onto ASCII letters are U+017F (long s) and
// U+212A (Kelvin sign), so the comparison needs no table.
bool foldEquals(std::string_view key, std::string_view name) {
  std::size_t i = 0;
  for (std::size_t pos = 0; pos < key.size(); ++i) {
    if (i == name.size()) return false;
    const Utf8Char c = DecodeUtf8(key, pos);
    char32_t folded = c.code;
    if (folded >= U'A' && folded <= U'Z') {
      folded += U'a' - U'A';
    } else if (folded == 0x017F) {
      folded = U's';
    } else if (folded == 0x212A) {
      folded = U'k';
    }
    if (folded != static_cast<unsigned char>(name[i])) return false;
    pos += c.length;
  }
  return i == name.size();
}

// Reads an object into `out` by `fields`. A key names the field it equals under case folding;
// no two field names fold to each other, so every spelling of a name reaches the same field,
// and each value read replaces the one before (the later counts, whatever its spelling). Null
// never changes a field; unmatched keys are skipped.
template <typename T, std::size_t N>
Error decodeObject(JsonReader& in, T& out, const std::array<Field<T>, N>& fields,
                   std::string_view what) {
  if (in.Peek() != Kind::kObject) return in.WrongType("object", what);
  if (Error e = in.BeginObject(); !e.ok()) return e;
  std::string key;
  for (;;) {
    const Result<bool> more = in.NextMember(key);
    if (!more.error.ok()) return more.error;
    if (!more.value) return {};
    std::size_t index = N;
    for (std::size_t i = 0; i < N && index == N; ++i) {
      if (foldEquals(key, fields[i].key)) index = i;
    }
    if (index == N) {
      if (Error e = in.SkipValue(); !e.ok()) return e;
      continue;
    }
    if (in.Peek() == Kind::kNull) {
      if (Error e = in.ReadNull(); !e.ok()) return e;
      continue;
    }
    if (Error e = fields[index].decode(in, out, fields[index].key); !e.ok()) return e;
  }
}

template <typename T, std::string T::*kMember>
Error textField(JsonReader& in, T& out, std::string_view key) {
  if (in.Peek() != Kind::kString) return in.WrongType("text", key);
  std::string text;
  if (Error e = in.ReadString(text); !e.ok()) return e;
  out.*kMember = std::move(text);
  return {};
}

// Decimal digits that fit 64 bits, as a number; anything else is unreadable.
ListedNumber listedDigits(std::string_view text) {
  ListedNumber number{ListedNumber::State::kUnreadable, 0};
  if (text.empty()) return number;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return number;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return number;
    value = value * 10 + digit;
  }
  return {ListedNumber::State::kNumber, value};
}

// A number as text or as a JSON number; never fails on the value's type, only on its grammar.
template <typename T, ListedNumber T::*kMember>
Error numberField(JsonReader& in, T& out, std::string_view /*key*/) {
  std::string text;
  const Kind kind = in.Peek();
  if (kind == Kind::kString || kind == Kind::kNumber) {
    Error e = kind == Kind::kString ? in.ReadString(text) : in.ReadNumberText(text);
    if (!e.ok()) return e;
    out.*kMember = listedDigits(text);
    return {};
  }
  if (Error e = in.SkipValue(); !e.ok()) return e;
  out.*kMember = ListedNumber{ListedNumber::State::kUnreadable, 0};
  return {};
}

constexpr std::array<Field<RecordInfo>, 15> kRecordInfoFields{{
    {"id", &textField<RecordInfo, &RecordInfo::Id>},
    {"ttl", &textField<RecordInfo, &RecordInfo::Ttl>},
    {"value", &textField<RecordInfo, &RecordInfo::Value>},
    {"enabled", &textField<RecordInfo, &RecordInfo::Enabled>},
    {"status", &textField<RecordInfo, &RecordInfo::Status>},
    {"updated_on", &textField<RecordInfo, &RecordInfo::UpdatedOn>},
    {"name", &textField<RecordInfo, &RecordInfo::Name>},
    {"line", &textField<RecordInfo, &RecordInfo::Line>},
    {"line_id", &textField<RecordInfo, &RecordInfo::LineId>},
    {"type", &textField<RecordInfo, &RecordInfo::Type>},
    {"monitor_status", &textField<RecordInfo, &RecordInfo::MonitorStatus>},
    {"remark", &textField<RecordInfo, &RecordInfo::Remark>},
    {"use_aqb", &textField<RecordInfo, &RecordInfo::UseAqb>},
    {"mx", &textField<RecordInfo, &RecordInfo::Mx>},
    {"weight", &numberField<RecordInfo, &RecordInfo::Weight>},
}};

constexpr std::array<Field<ListInfo>, 1> kListInfoFields{{
    {"record_total", &numberField<ListInfo, &ListInfo::RecordTotal>},
}};

constexpr std::array<Field<ListStatus>, 3> kListStatusFields{{
    {"code", &textField<ListStatus, &ListStatus::Code>},
    {"message", &textField<ListStatus, &ListStatus::Message>},
    {"created_at", &textField<ListStatus, &ListStatus::CreatedAt>},
}};

constexpr std::array<Field<DdnsStatus>, 1> kDdnsStatusFields{{
    {"code", &textField<DdnsStatus, &DdnsStatus::Code>},
}};

Error listStatusField(JsonReader& in, RecordList& out, std::string_view key) {
  ListStatus status;
  if (Error e = decodeObject(in, status, kListStatusFields, key); !e.ok()) return e;
  out.Status = std::move(status);
  return {};
}

// A null element becomes an empty record: it keeps its place in the list but can match no
// name, so it is never chosen.
Error recordsField(JsonReader& in, RecordList& out, std::string_view key) {
  return ReadCappedArray(
      in, key, kMaxRecords, out.Records, [](JsonReader& reader, RecordInfo& record) {
        return decodeObject(reader, record, kRecordInfoFields, "records element");
      });
}

// Read for paging alone, so nothing in it fails the decode but broken JSON: "info" of another
// type than an object counts as an empty one.
Error listInfoField(JsonReader& in, RecordList& out, std::string_view key) {
  ListInfo info;
  if (in.Peek() != Kind::kObject) {
    if (Error e = in.SkipValue(); !e.ok()) return e;
  } else if (Error e = decodeObject(in, info, kListInfoFields, key); !e.ok()) {
    return e;
  }
  out.Info = info;
  return {};
}

constexpr std::array<Field<RecordList>, 3> kRecordListFields{{
    {"status", &listStatusField},
    {"records", &recordsField},
    {"info", &listInfoField},
}};

Error ddnsStatusField(JsonReader& in, DdnsReply& out, std::string_view key) {
  DdnsStatus status;
  if (Error e = decodeObject(in, status, kDdnsStatusFields, key); !e.ok()) return e;
  out.Status = std::move(status);
  return {};
}

constexpr std::array<Field<DdnsReply>, 1> kDdnsReplyFields{{
    {"status", &ddnsStatusField},
}};

Error replyStatusField(JsonReader& in, ReplyStatus& out, std::string_view key) {
  ListStatus status;
  if (Error e = decodeObject(in, status, kListStatusFields, key); !e.ok()) return e;
  out.Status = std::move(status);
  return {};
}

constexpr std::array<Field<ReplyStatus>, 1> kReplyStatusFields{{
    {"status", &replyStatusField},
}};

// A whole reply: an object, or null for an empty one, and nothing after it.
template <typename T, std::size_t N>
Error decodeReply(std::string_view body, T& out, const std::array<Field<T>, N>& fields) {
  JsonReader in(body);
  if (in.Peek() == Kind::kNull) {
    if (Error e = in.ReadNull(); !e.ok()) return e;
  } else if (Error e = decodeObject(in, out, fields, "reply"); !e.ok()) {
    return e;
  }
  return in.Finish();
}

}  // namespace

Error DecodeRecordList(std::string_view body, RecordList& out) {
  return decodeReply(body, out, kRecordListFields);
}

Error DecodeDdnsReply(std::string_view body, DdnsReply& out) {
  return decodeReply(body, out, kDdnsReplyFields);
}

Error DecodeReplyStatus(std::string_view body, ReplyStatus& out) {
  return decodeReply(body, out, kReplyStatusFields);
}

}  // namespace vantrel
