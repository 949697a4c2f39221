#include "service/process_safety.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel {

void SetUpProcess() {
  // Started with one of them closed, the next file the process opens would take its number: a
  // libcurl socketpair or a TLS connection would then receive the log lines meant for fd 2.
  // Opened in order, /dev/null lands on the lowest closed number, which is the one tested.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened > STDERR_FILENO) close(opened);
  }
  // Neither can fail with these arguments; there is nothing else to do if one did.
  (void)signal(SIGPIPE, SIG_IGN);
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  (void)mallopt(M_ARENA_MAX, 1);
}

}  // namespace vantrel
