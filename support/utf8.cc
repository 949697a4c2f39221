#include "support/utf8.h"

namespace vantrel {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Utf8Char DecodeUtf8(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const std::size_t left = s.size() - pos;
  const unsigned char b0 = at(0);
  const Utf8Char invalid{kReplacementChar, 1, false};
  if (b0 < 0x80) return {b0, 1, true};
  if (b0 < 0xC2) return invalid;  // stray continuation byte or overlong two-byte lead
  if (b0 < 0xE0) {
    if (left < 2 || !IsContinuation(at(1))) return invalid;
    return {static_cast<char32_t>((b0 & 0x1F) << 6 | (at(1) & 0x3F)), 2, true};
  }
  if (b0 < 0xF0) {
    if (left < 3 || !IsContinuation(at(1)) || !IsContinuation(at(2))) return invalid;
    const char32_t c = (b0 & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return invalid;
    return {c, 3, true};
  }
  if (b0 < 0xF5) {
    if (left < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) || !IsContinuation(at(3)))
      return invalid;
    const char32_t c =
        (b0 & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
    if (c < 0x10000 || c > 0x10FFFF) return invalid;
    return {c, 4, true};
  }
  return invalid;
}

Utf8Char DecodeLastUtf8(std::string_view s, std::size_t end) {
  // A valid sequence ending at `end` starts at most three bytes before its last byte.
  const std::size_t earliest = end >= 4 ? end - 4 : 0;
  for (std::size_t start = end - 1;; --start) {
    if (!IsContinuation(static_cast<unsigned char>(s[start])) || start == earliest) {
      const Utf8Char c = DecodeUtf8(s.substr(0, end), start);
      if (c.valid && start + c.length == end) return c;
      break;
    }
  }
  return {kReplacementChar, 1, false};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Utf8Char c = DecodeUtf8(s, pos);
    if (c.valid) {
      out.append(s.substr(pos, c.length));
    } else {
      AppendUtf8(out, kReplacementChar);
    }
    pos += c.length;
  }
  return out;
}

}  // namespace vantrel
