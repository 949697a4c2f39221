#include "service/fd_output.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace vantrel {

Error WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      char buffer[256];
      return Error::Fail(strerror_r(errno, buffer, sizeof buffer));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error();
}

}  // namespace vantrel
