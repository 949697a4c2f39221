// vantrelctl, the companion program of vantrel: its subcommands, their command lines and the
// dispatch between them, in the manner of Debian's administration tools.
//
//   vantrelctl COMMAND [OPTION]...      vantrelctl --help | -h      vantrelctl --version | -V
//
// Each command is a CtlCommand: its name, its texts, its options and the function that runs it.
// The table of commands is CtlCommands() (service/ctl/ctl_commands.h); a new command is a file
// of its own that makes its CtlCommand, plus one entry in that table.
//
// Options follow the GNU conventions: "-c FILE", "-cFILE", "--config FILE", "--config=FILE";
// short switches may be grouped ("-qc FILE"); "--" ends the options; when an option is given
// twice, the last one counts. Help and version go to standard output with exit status 0; a
// usage error is one line on standard error naming the fault, a hint to --help, and exit
// status 2. A command that ran returns 0 (all is well) or 1 (problems found).
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr char kCtlProgramName[] = "vantrelctl";

inline constexpr int kCtlFine = 0;      // all is well
inline constexpr int kCtlProblems = 1;  // the command found problems
inline constexpr int kCtlUsage = 2;     // the command line is wrong

// Where a command writes, and how.
struct CtlIo {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error
  // Colour is allowed: both outputs are terminals that can show it.
  bool colour = false;
};

struct CtlOption {
  char short_name = '\0';  // '\0' when the option has no short form
  std::string_view long_name;
  // The value's name in the help ("FILE"); empty for a switch, which takes no value.
  std::string_view value_name;
  std::string help;
};

// The options that a command line gave, by long name.
class CtlArguments {
 public:
  bool Has(std::string_view long_name) const;
  // The value given last for `long_name`, or `fallback` when it was not given.
  std::string Value(std::string_view long_name, std::string_view fallback) const;
  // Records `long_name` as given (a switch with an empty value).
  void Set(std::string_view long_name, std::string value);

 private:
  std::map<std::string, std::string, std::less<>> given_;
};

struct CtlCommand {
  std::string_view name;
  // What follows "vantrelctl NAME" in the usage line: "[-c FILE] [--quiet]".
  std::string_view usage;
  // One line for the list of commands in `vantrelctl --help`.
  std::string_view summary;
  // What `vantrelctl NAME --help` says after the usage line; lines end in "\n".
  std::string_view description;
  // The command's options; -h/--help is every command's own and is not listed here.
  std::vector<CtlOption> options;
  // Runs the command; returns kCtlFine or kCtlProblems.
  std::function<int(const CtlArguments&, CtlIo&)> run;
};

// Parses `args` (args[0] is the program as invoked), then runs the command it names from
// `commands` or prints what was asked for; returns the exit status.
int RunCtl(const std::vector<std::string>& args, std::span<const CtlCommand> commands, CtlIo& io);

}  // namespace vantrel
