// The replies of the DNSPod record API and their decoding from JSON.
//
// Decoding is deliberately lenient where the provider's replies vary and strict where a wrong
// reply could be mistaken for a good one:
//  - object keys match field names without regard to case (simple case folding: ASCII
//    letters, and U+017F and U+212A for "s" and "k"). No two field names fold to each other, so
//    every spelling of a name is the same field, and when a field is given twice the later
//    value counts whatever its spelling: {"code":"1","CODE":"2"} gives "2";
//  - an object or array value replaces its field whole (nothing of an earlier one is kept);
//  - keys not listed are skipped whatever they hold (checked as JSON, never converted);
//  - null never changes a field, and a null key counts as absent; a top-level null leaves the
//    whole reply empty; a null element of "records" is an empty RecordInfo;
//  - invalid UTF-8 and lone surrogate escapes inside strings become U+FFFD;
//  - a listed key whose value has another type (even one that a later key replaces), a
//    top-level value that is not an object, malformed JSON, trailing non-white-space,
//    nesting deeper than 10,000 levels, or a "records" list longer than kMaxRecords
//    (provider/record_limits.h) fail;
//  - except the numbers that only serve to page the list and to keep a record's weight
//    ("info"'s "record_total", a record's "weight"), which never fail a decode: each is a
//    ListedNumber, and an "info" that is not an object counts as an empty one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "provider/record_limits.h"
#include "support/error.h"

namespace vantrel {

// A whole number as the API lists it, as text ("3000") or as a JSON number (3000): kNumber when
// it is decimal digits that fit 64 bits, kUnreadable for anything else (a sign, a fraction, an
// exponent, other text, true, an object...), kAbsent when the key is missing or null.
struct ListedNumber {
  enum class State { kAbsent, kNumber, kUnreadable };
  State state = State::kAbsent;
  std::uint64_t value = 0;  // kNumber only

  friend bool operator==(const ListedNumber&, const ListedNumber&) = default;
};

// One DNS record of a domain, as "Record.List" reports it. Every field but Weight is text.
// (The empty initializers let designated initializers name only the fields they set.)
struct RecordInfo {
  std::string Id{};
  std::string Ttl{};
  std::string Value{};
  std::string Enabled{};
  std::string Status{};
  std::string UpdatedOn{};
  std::string Name{};
  std::string Line{};
  std::string LineId{};
  std::string Type{};
  std::string MonitorStatus{};
  std::string Remark{};
  std::string UseAqb{};
  std::string Mx{};
  ListedNumber Weight{};  // "weight": null, or 0 to 100 where the domain's plan has weights

  friend bool operator==(const RecordInfo&, const RecordInfo&) = default;
};

struct ListStatus {
  std::string Code{};
  std::string Message{};
  std::string CreatedAt{};

  friend bool operator==(const ListStatus&, const ListStatus&) = default;
};

// "Record.List"'s "info": how many records the domain holds in all, of which one reply lists one
// page (https://dnspod.github.io/dnspod-api-doc/records.html, "Record.List").
struct ListInfo {
  ListedNumber RecordTotal{};  // "record_total"

  friend bool operator==(const ListInfo&, const ListInfo&) = default;
};

// The reply of "Record.List".
struct RecordList {
  ListStatus Status{};
  std::vector<RecordInfo> Records{};
  ListInfo Info{};

  friend bool operator==(const RecordList&, const RecordList&) = default;
};

struct DdnsStatus {
  std::string Code{};

  friend bool operator==(const DdnsStatus&, const DdnsStatus&) = default;
};

// The reply of "Record.Ddns", and of "Record.Modify", which is shaped alike.
struct DdnsReply {
  DdnsStatus Status{};

  friend bool operator==(const DdnsReply&, const DdnsReply&) = default;
};

// The status alone of any reply of the record API ("Record.List", "Record.Ddns", ...), with its
// message: the rest of the reply is skipped, whatever it holds.
struct ReplyStatus {
  ListStatus Status{};

  friend bool operator==(const ReplyStatus&, const ReplyStatus&) = default;
};

// Decode `body` into `out`, which should be freshly constructed. On failure returns the
// decoder's error (what `out` holds then is unspecified).
Error DecodeRecordList(std::string_view body, RecordList& out);
Error DecodeDdnsReply(std::string_view body, DdnsReply& out);
Error DecodeReplyStatus(std::string_view body, ReplyStatus& out);

}  // namespace vantrel
