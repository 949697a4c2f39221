// JsonReader (provider/dnspod/json_reader.h) reads strings but no numbers, and API 3.0 sends some
// fields the record client needs as JSON numbers ("RecordId"). MarkJsonNumbers rewrites a reply
// so that the reader can take them: every number outside strings becomes a string holding
// kNumberMark followed by the number's text, exactly as it was sent:
//   {"RecordId": 162, "Name": "www"}   ->   {"RecordId": "\u0000162", "Name": "www"}
// A decoder then tells a number from a string by its first character (a string the server sent
// that starts with U+0000 is taken for a number, and then fails as one would).
//
// Numbers are checked here against RFC 8259's grammar (no leading zeros, "+", ".5" or "1."),
// since the reader sees them as strings only: a malformed one fails with
// "json: malformed number at offset <n>", and one where an object's key belongs (where a string
// would be fine) with "json: number as an object key at offset <n>", n being its offset in
// `text`. Everything else is copied unchanged for the reader to check: strings are passed over
// by their quotes and backslash escapes alone, and a number becomes a string only where a value
// stands, so the rewritten text is valid JSON exactly when `text` is. The offsets in the
// reader's errors are offsets in the rewritten text.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace vantrel {

inline constexpr char kNumberMark = '\0';

Result<std::string> MarkJsonNumbers(std::string_view text);

}  // namespace vantrel
