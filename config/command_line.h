// The command line's one option, -c, and its usage text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What the command line asks for.
struct CommandLine {
  // The configuration path (the -c value, or the default).
  std::string config_path;
  // Set when the process must end now: always 2 (help request or rejected command line).
  std::optional<int> exit_status;
  // What goes to standard error before exiting: an error line and/or the usage text.
  std::string error_output;
};

// Applies the -c rules to `args` (args[0] is the program as invoked). Pure: prints nothing.
// Options end at the first non-option argument, at a lone "-", or after "--"; "-c" takes its
// value joined ("-c=path") or from the next argument; the last -c counts. "-h"/"-help" (one or
// two hyphens, "=..." allowed) gives the usage text alone. Rejected forms give one of these lines
// followed by the usage text, all with exit status 2 (config_path is then meaningless):
//   "flag provided but not defined: -NAME\n", "flag needs an argument: -c\n",
//   "bad flag syntax: ARG\n".
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& default_path);

// The usage text: "Usage of <program>:\n" and the summary of -c with its quoted default.
std::string UsageText(std::string_view program, std::string_view default_path);

}  // namespace vantrel
