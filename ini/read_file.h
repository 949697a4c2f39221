// Reading a whole file into memory, with the platform's own error text on failure.
#pragma once

#include <string>

#include "support/text.h"

namespace vantrel {

// The whole content of the file at `path`. On failure (missing, unreadable, a directory) the
// error carries the platform's text for the failure, e.g. "No such file or directory", and
// `value` is empty.
Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace vantrel
