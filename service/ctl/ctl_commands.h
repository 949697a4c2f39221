// The table of vantrelctl's commands.
#pragma once

#include <span>

#include "service/ctl/ctl_program.h"

namespace vantrel {

// Every command, in the order in which `vantrelctl --help` lists them.
std::span<const CtlCommand> CtlCommands();

}  // namespace vantrel
