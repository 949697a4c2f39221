// Minimal UTF-8 decoding shared by the trimming, the regular-expression wrapper, the reply
// decoder and the usage text. Validity follows RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF. Every byte that does not begin a valid sequence is decoded alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Utf8Char {
  char32_t code;       // kReplacementChar when !valid
  std::size_t length;  // bytes consumed: 1..4, and 1 for an invalid byte
  bool valid;
};

// REQUIRES: pos < s.size().
Utf8Char DecodeUtf8(std::string_view s, std::size_t pos);

// Decodes the character that ends at `end` (exclusive), scanning back at most four bytes.
// REQUIRES: end > 0.
Utf8Char DecodeLastUtf8(std::string_view s, std::size_t end);

void AppendUtf8(std::string& out, char32_t code);

// A copy of `s` in which every byte that does not begin a valid sequence became U+FFFD.
std::string ToValidUtf8(std::string_view s);

}  // namespace vantrel
