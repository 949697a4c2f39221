// `vantrelctl check [-c FILE] [-C DIR] [--quiet]`: the configuration check
// (config/check/config_check.h) on the command line. Findings go to standard error, one per line,
// errors and warnings in the order of the file's lines; then, when there is no error, one line on
// standard output with the records that count. --quiet prints the errors only. Exit status 1 when
// there is an error. -C DIR reads a relative FILE in DIR while the messages name it FILE, as the
// unit does with the service's credentials directory, so that its lines stay short in
// `systemctl status`.
#pragma once

#include "service/ctl/ctl_program.h"

namespace vantrel {

// The configuration file that `check` reads without -c: the one the service reads
// (VANTREL_CONFIG_FILE, /etc/vantrel/vantrel.ini in the package).
inline constexpr char kDefaultConfigFile[] = VANTREL_CONFIG_FILE;

// -c FILE, --config FILE: the option of every command that reads the configuration.
CtlOption ConfigFileOption();

CtlCommand CheckCommand();

}  // namespace vantrel
