// Shared vocabulary of vantrel: the Error value that every fallible call returns and its Result
// pair (support/error.h), the Form of an HTTP post (support/form.h), and Unicode-aware trimming
// of UTF-8 byte strings.
#pragma once

#include <string_view>

#include "support/error.h"
#include "support/form.h"

namespace vantrel {

// True for the white-space code points: space, \t \n \v \f \r, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsUnicodeSpace(char32_t c);

// Removes white space from both ends of `s`, read as UTF-8. A byte that does not start a valid
// UTF-8 sequence is one non-space character, so trimming stops at it (a lone 0x85 or 0xA0 byte
// stays). Returns a view into `s`.
std::string_view TrimSpace(std::string_view s);

// True when every byte of `text` is an ASCII letter or digit (also for an empty text).
bool IsLettersAndDigits(std::string_view text);

// The value of the hexadecimal digit `c` (either case), or -1 when `c` is none.
int HexDigitValue(char c);

}  // namespace vantrel
