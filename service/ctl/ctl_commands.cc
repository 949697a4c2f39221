#include "service/ctl/ctl_commands.h"

#include "service/ctl/check_command.h"

namespace vantrel {

std::span<const CtlCommand> CtlCommands() {
  // One entry per command.
  static const CtlCommand kCommands[] = {
      CheckCommand(),
  };
  return kCommands;
}

}  // namespace vantrel
