#include "provider/tencentcloud/number_marks.h"

#include <cstddef>
#include <vector>

namespace vantrel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a number's text is made of: a run of them that starts a number is the number
// (nothing else may follow a number without white space or punctuation between).
bool isNumberChar(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// True when `text` is a number by RFC 8259: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace

Result<std::string> MarkJsonNumbers(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Where a number would stand for a key, which a string may be and a number may not: just after
  // "{", or after "," inside an object. `open` holds the brackets that are open, `last` the last
  // character outside strings that is not white space ('"' for a string).
  std::vector<bool> open;  // true for an object
  char last = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') {
      // A string, up to its closing quote (or the end of the text, for the reader to refuse).
      std::size_t end = pos + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = end < text.size() ? end + 1 : text.size();
      out.append(text, pos, end - pos);
      pos = end;
      last = '"';
    } else if (isDigit(c) || c == '-') {
      if (last == '{' || (last == ',' && !open.empty() && open.back())) {
        return {.error =
                    Error::Fail("json: number as an object key at offset " + std::to_string(pos))};
      }
      std::size_t end = pos;
      while (end < text.size() && isNumberChar(text[end])) ++end;
      const std::string_view number = text.substr(pos, end - pos);
      if (!isJsonNumber(number)) {
        return {.error = Error::Fail("json: malformed number at offset " + std::to_string(pos))};
      }
      out += "\"\\u0000";
      out += number;
      out += '"';
      pos = end;
      last = '0';
    } else {
      if (c == '{' || c == '[') open.push_back(c == '{');
      if ((c == '}' || c == ']') && !open.empty()) open.pop_back();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') last = c;
      out += c;
      ++pos;
    }
  }
  return {.value = std::move(out), .error = {}};
}

}  // namespace vantrel
