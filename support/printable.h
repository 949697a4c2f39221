// Text from outside (a provider's message, a platform's error) made safe to show on one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// `text` with only the characters that may be shown on one line, at most `max_chars` of them:
// none of the controls (C0, DEL, C1), the invisible format characters that could reorder or hide
// text, the line and paragraph separators, or bytes that are not valid UTF-8.
std::string PrintableText(std::string_view text, std::size_t max_chars);

}  // namespace vantrel
