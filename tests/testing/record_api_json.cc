#include "tests/testing/record_api_json.h"

namespace vantrel::testing {

std::string FormField(const Form& form, const std::string& key) {
  const auto it = form.find(key);
  return it == form.end() || it->second.empty() ? "" : it->second.front();
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

}  // namespace vantrel::testing
