// A directory read that stops on an error, as readdir() does on a 32-bit build without
// large-file support when ext4 hands it a 64-bit directory cookie: this test program defines
// readdir (and readdir64, which a build with large-file support calls instead) itself, and so
// takes the place of the C library's (and a sanitizer's) for the code linked into it. Reads go
// on to the next definition unless a FailingDirectoryRead is alive.
#pragma once

namespace vantrel::testing {

// While it lives, the next `entries` readdir calls of this process return entries as usual and
// the one after them returns null with errno set to `error_number`; later calls go through.
class FailingDirectoryRead {
 public:
  FailingDirectoryRead(int entries, int error_number);
  ~FailingDirectoryRead();
  FailingDirectoryRead(const FailingDirectoryRead&) = delete;
  FailingDirectoryRead& operator=(const FailingDirectoryRead&) = delete;
};

}  // namespace vantrel::testing
