// vantrelctl: checks vantrel's configuration (and, as commands are added, drives vantrel) from
// the command line. See service/ctl/ctl_program.h.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "service/ctl/ctl_commands.h"
#include "service/fd_output.h"
#include "service/process_safety.h"

namespace {

// Colour only on terminals that can show it, and not when NO_COLOR asks for none.
bool colourWanted() {
  const char* term = std::getenv("TERM");
  const char* no_colour = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1 && term != nullptr &&
         std::string_view(term) != "dumb" && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;
  // The configuration holds the token: the same process safety as the daemon's.
  SetUpProcess();
  CtlIo io{[](std::string_view text) { (void)WriteAll(STDOUT_FILENO, text); },
           [](std::string_view text) { (void)WriteAll(STDERR_FILENO, text); }, colourWanted()};
  return RunCtl(std::vector<std::string>(argv, argv + argc), CtlCommands(), io);
}
