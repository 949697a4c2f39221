// Reading a whole file into memory, with the platform's own error text on failure.
#pragma once

#include <cstddef>
#include <string>

#include "support/error.h"

namespace vantrel {

// Far above any configuration file; reading stops here, so that a path such as /dev/zero or
// a huge file cannot exhaust memory.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// The whole content of the file at `path`. On failure (missing, unreadable, a directory) the
// error carries the platform's text for the failure, e.g. "No such file or directory", and
// `value` is empty. A file longer than kMaxFileBytes fails the same way, with the text "file
// larger than 16777216 bytes".
Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace vantrel
