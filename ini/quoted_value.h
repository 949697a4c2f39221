// The one quoting rule shared by reading and rendering INI values.
#pragma once

#include <string_view>

namespace vantrel {

// True when `value` has at least two bytes and begins and ends with the same quote character:
// double quote, single quote or backtick.
inline bool IsQuotedValue(std::string_view value) {
  return value.size() >= 2 && value.back() == value.front() &&
         (value.front() == '"' || value.front() == '\'' || value.front() == '`');
}

}  // namespace vantrel
