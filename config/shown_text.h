// Text from the configuration file or the command line as messages show it: printable, bounded,
// and never more of a secret than a hint. The configuration check (config/check/) and vantrelctl's
// command line (service/ctl/) share it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// The most characters of a name or value that a message shows.
inline constexpr std::size_t kMaxShownChars = 60;

// `text` made safe for a terminal or the journal: control characters (C0, DEL, C1), the
// byte-order mark, bidirectional controls and line or paragraph separators become "\u{XXXX}",
// bytes that are not UTF-8 become "\xNN"; beyond `max_chars` characters the rest becomes "...".
// Everything else is kept as it is.
std::string ShownText(std::string_view text, std::size_t max_chars = kMaxShownChars);

// The longest value of a key that ShownValue shows whole; DNSPod's IDs are a few digits.
inline constexpr std::size_t kMaxShownValue = 12;

// A value of a key that could hold a secret pasted into the wrong place (any key of [common]):
// in single quotes (through ShownText) when it has at most kMaxShownValue bytes, otherwise no
// more than SecretHint gives.
std::string ShownValue(std::string_view value);

// What a message may say about a secret: its length in characters and, when it has at least
// eight, its first four (through ShownText): "31 characters, beginning 'abcd'".
std::string SecretHint(std::string_view secret);

}  // namespace vantrel
