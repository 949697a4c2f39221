// Process-wide settings that the program makes before anything else, in one place.
#pragma once

namespace vantrel {

// Opens /dev/null onto any of standard input, output and error that is closed, so that no file
// the process opens later takes their place. Ignores SIGPIPE, so that a reader of standard output
// or error that goes away (a pipe into `tee` that ends) makes writes fail instead of killing the
// daemon; the logger then drops the line. Makes the process non-dumpable: it holds the API token,
// and no core file, ptrace or /proc/<pid>/{mem,environ} reading by another process of the same user
// may expose it. Has every thread allocate from the main arena: a run is short and runs rarely
// overlap, so an arena per thread (glibc's default) buys nothing and keeps about 200 KB more
// resident.
void SetUpProcess();

}  // namespace vantrel
