#include "config/shown_text.h"

#include <cstdio>

#include "support/utf8.h"

namespace vantrel {

namespace {

bool isShowable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // C0, DEL, C1
  if (c == 0xFEFF) return false;                           // byte-order mark
  if (c == 0x2028 || c == 0x2029) return false;            // line and paragraph separators
  if ((c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
      (c >= 0x2066 && c <= 0x2069)) {
    return false;  // bidirectional controls, which could reorder the rest of the line
  }
  return true;
}

std::size_t charCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += DecodeUtf8(text, pos).length) ++count;
  return count;
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t max_chars) {
  std::string shown;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (chars == max_chars) {
      shown += "...";
      break;
    }
    const Utf8Char c = DecodeUtf8(text, pos);
    char escape[16];
    if (!c.valid) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[pos]));
      shown += escape;
    } else if (!isShowable(c.code)) {
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c.code));
      shown += escape;
    } else {
      shown.append(text.substr(pos, c.length));
    }
    pos += c.length;
    ++chars;
  }
  return shown;
}

std::string SecretHint(std::string_view secret) {
  const std::size_t chars = charCount(secret);
  std::string hint = std::to_string(chars) + (chars == 1 ? " character" : " characters");
  if (chars >= 8) {
    std::size_t end = 0;
    for (int i = 0; i < 4; ++i) end += DecodeUtf8(secret, end).length;
    hint += ", beginning '" + ShownText(secret.substr(0, end)) + "'";
  }
  return hint;
}

std::string ShownValue(std::string_view value) {
  if (value.size() > kMaxShownValue) return SecretHint(value);
  // Piece by piece: GCC 12's -Wrestrict misjudges an inlined operator+ at -O2 (GCC bug 105329).
  std::string shown(1, '\'');
  shown += ShownText(value);
  shown += '\'';
  return shown;
}

}  // namespace vantrel
