#include "support/text.h"

#include "support/utf8.h"

namespace vantrel {

bool IsUnicodeSpace(char32_t c) {
  switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Utf8Char c = DecodeUtf8(s, begin);
    if (!c.valid || !IsUnicodeSpace(c.code)) break;
    begin += c.length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const Utf8Char c = DecodeLastUtf8(s, end);
    if (!c.valid || !IsUnicodeSpace(c.code)) break;
    end -= c.length;
  }
  return s.substr(begin, end - begin);
}

bool IsLettersAndDigits(std::string_view text) {
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (c < '0' || c > '9')) return false;
  }
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace vantrel
