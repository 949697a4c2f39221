#include "service/ctl/ctl_commands.h"

#include "service/ctl/check_command.h"
#include "service/ctl/update_command.h"

namespace vantrel {

std::span<const CtlCommand> CtlCommands() {
  // One entry per command.
  static const CtlCommand kCommands[] = {
      CheckCommand(),
      UpdateCommand(),
  };
  return kCommands;
}

}  // namespace vantrel
