// Unbuffered output to a file descriptor, for the banner, the log and command-line messages.
#pragma once

#include <string_view>

#include "support/error.h"

namespace vantrel {

// Writes all of `data` to `fd` with write(2), going on after partial writes and EINTR.
// Errors: the platform's text for the failed write.
Error WriteAll(int fd, std::string_view data);

}  // namespace vantrel
