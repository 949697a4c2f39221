// The rules for lines that the reader does not read as their writer meant: a byte-order mark
// stuck to the first line, and lines it skips (a header without a name or without its ']',
// text that is no section header, comment or 'key = value').
#pragma once

#include <string_view>

#include "config/check/findings.h"
#include "config/check/seen_file.h"

namespace vantrel {

// A byte-order mark at the start of `text`. Returns the name of the section header it hides on
// the first line, or empty.
std::string_view CheckByteOrderMark(std::string_view text, Findings& findings);

// The lines that the reader skips, other than blank lines and comments, unless a finding
// already explains them.
void CheckUnreadLines(const SeenFile& file, Findings& findings);

}  // namespace vantrel
