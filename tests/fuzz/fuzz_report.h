// What a fuzz target prints before it aborts on a broken promise.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vantrel::fuzz {

// `s` in double quotes, with '"' and '\' escaped and every other byte outside printable ASCII
// as \xNN.
inline std::string Printable(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

// Reports `what` went wrong on `input` and aborts, which libFuzzer records as a crash.
[[noreturn]] inline void Fail(std::string_view target, std::string_view input,
                              const std::string& what) {
  std::fprintf(stderr, "%.*s: %s\ninput: %s\n", static_cast<int>(target.size()), target.data(),
               what.c_str(), Printable(input).c_str());
  std::abort();
}

}  // namespace vantrel::fuzz
