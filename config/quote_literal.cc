#include "config/quote_literal.h"

#include <utf8proc.h>

#include <cstdio>
#include <utility>

#include "support/utf8.h"

namespace vantrel {

namespace {

// Letters, marks, numbers, punctuation and symbols, plus the ASCII space, stand as they are;
// every other character (controls, formats, unassigned, private use, all other spaces) is
// escaped, so the literal shows each character of the path unambiguously.
bool isPrintable(char32_t c) {
  if (c == U' ') return true;
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

void appendHex(std::string& out, const char* prefix, int digits, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%0*x", prefix, digits, value);
  out += buffer;
}

// Control characters with an escape letter of their own.
constexpr std::pair<char32_t, const char*> kNamedEscapes[] = {
    {U'\a', "\\a"}, {U'\b', "\\b"}, {U'\f', "\\f"}, {U'\n', "\\n"},
    {U'\r', "\\r"}, {U'\t', "\\t"}, {U'\v', "\\v"},
};

void appendEscaped(std::string& out, char32_t c) {
  for (const auto& [code, escape] : kNamedEscapes) {
    if (c == code) {
      out += escape;
      return;
    }
  }
  if (c < U' ' || c == 0x7F) {
    appendHex(out, "\\x", 2, c);
  } else if (c < 0x10000) {
    appendHex(out, "\\u", 4, c);
  } else {
    appendHex(out, "\\U", 8, c);
  }
}

}  // namespace

std::string QuoteLiteral(std::string_view s) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < s.size();) {
    const Utf8Char c = DecodeUtf8(s, pos);
    if (!c.valid) {
      appendHex(out, "\\x", 2, static_cast<unsigned char>(s[pos]));
    } else if (c.code == U'"' || c.code == U'\\') {
      out += '\\';
      out += static_cast<char>(c.code);
    } else if (isPrintable(c.code)) {
      out.append(s.substr(pos, c.length));
    } else {
      appendEscaped(out, c.code);
    }
    pos += c.length;
  }
  out += '"';
  return out;
}

}  // namespace vantrel
