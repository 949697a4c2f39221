#include "provider/http/form_encoding.h"

namespace vantrel {
namespace {

void appendEncoded(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
}

}  // namespace

std::string EncodeForm(const Form& form) {
  // std::map<std::string, ...> orders keys by unsigned byte value (char_traits<char>::lt).
  std::string out;
  for (const auto& [key, values] : form) {
    for (const std::string& value : values) {
      if (!out.empty()) out += '&';
      appendEncoded(key, out);
      out += '=';
      appendEncoded(value, out);
    }
  }
  return out;
}

}  // namespace vantrel
