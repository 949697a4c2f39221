// JSON text for the bodies of API 3.0 requests (RFC 8259): strings written as UTF-8, with the
// escapes that JSON requires and nothing more, so that "默认" stays three-byte characters.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Appends `text` to `out` as one JSON string, quotes included: '"' and '\' are escaped, control
// characters below U+0020 become \b, \t, \n, \f, \r or \u00XX; every byte that does not begin a
// valid UTF-8 sequence becomes U+FFFD (support/utf8.h); everything else is copied as it is.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace vantrel
