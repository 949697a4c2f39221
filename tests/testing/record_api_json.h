// The small pieces that every stand-in of the record API shares: a form field read the way the
// provider reads it, and a text written as a JSON string.
#pragma once

#include <string>
#include <string_view>

#include "support/text.h"

namespace vantrel::testing {

// The first value of `key` in `form`; empty when the key is missing or has no value.
std::string FormField(const Form& form, const std::string& key);

// `text` as a JSON string literal: quotes and backslashes escaped, control bytes as \u00XX,
// everything else (UTF-8 included) as it is.
std::string JsonString(std::string_view text);

}  // namespace vantrel::testing
