#include "service/process_safety.h"

#include <signal.h>
#include <sys/prctl.h>

namespace vantrel {

void HardenProcess() {
  // Neither can fail with these arguments; there is nothing else to do if one did.
  (void)signal(SIGPIPE, SIG_IGN);
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace vantrel
