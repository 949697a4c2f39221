// Texts quoted the way the usage text quotes the default path.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// `s` as a double-quoted string literal, escaping what is not a printable character
// (\a \b \f \n \r \t \v, \xNN for other control bytes and invalid UTF-8, \uNNNN / \UNNNNNNNN for
// characters outside letters, marks, numbers, punctuation, symbols and the ASCII space).
std::string QuoteLiteral(std::string_view s);

}  // namespace vantrel
