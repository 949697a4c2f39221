#include "support/printable.h"

#include "support/utf8.h"

namespace vantrel {
namespace {

bool isShown(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c == 0x00AD || c == 0x061C || c == 0x180E || c == 0xFEFF) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E)) return false;
  if ((c >= 0x2060 && c <= 0x206F) || (c >= 0xFFF9 && c <= 0xFFFB)) return false;
  return true;
}

}  // namespace

std::string PrintableText(std::string_view text, std::size_t max_chars) {
  std::string shown;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < max_chars;) {
    const Utf8Char c = DecodeUtf8(text, pos);
    if (c.valid && isShown(c.code)) {
      shown.append(text, pos, c.length);
      ++count;
    }
    pos += c.length;
  }
  return shown;
}

}  // namespace vantrel
