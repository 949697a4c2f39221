#include "ini/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vantrel {

namespace {

Error platformError(int code) { return Error::Fail(std::generic_category().message(code)); }

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path) {
  // open() would see only the part before an embedded NUL and read some other file.
  if (path.find('\0') != std::string::npos) return {{}, platformError(EINVAL)};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, platformError(errno)};
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > kMaxFileBytes - content.size()) {
        ::close(fd);
        return {{}, Error::Fail("file larger than " + std::to_string(kMaxFileBytes) + " bytes")};
      }
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // A directory opens fine and fails here, with EISDIR.
      const int code = errno;
      ::close(fd);
      return {{}, platformError(code)};
    }
  }
  ::close(fd);
  return {std::move(content), Error()};
}

}  // namespace vantrel
