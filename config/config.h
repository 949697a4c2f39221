// vantrel's configuration: the command line (one option, -c) and the INI file it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One A record to keep up to date. Both fields are non-empty.
struct DomainConfig {
  std::string Domain;  // the zone, e.g. "example.com"
  std::string Prefix;  // the record's name within the zone, as the provider writes it ("www", "@")

  friend bool operator==(const DomainConfig&, const DomainConfig&) = default;
};

struct Config {
  std::string LoginToken;                // "<id>,<token>", or empty when either is missing
  std::vector<DomainConfig> DomainList;  // in order of first appearance in the file

  // True when there is nothing to do: no login or no record.
  bool Empty() const { return LoginToken.empty() || DomainList.empty(); }
};

// Loads the configuration at `path`. Never fails: a missing or unreadable file gives an empty
// Config, which the program treats as "nothing configured".
Config GetIniConfig(const std::string& path);

// `file` placed in the directory of the running executable (resolved through /proc/self/exe).
// When that path cannot be found, `file` itself is returned (relative to the working directory).
std::string RelativeFile(const std::string& file);

// The same rule with the executable's path given, or absent.
std::string RelativeFileTo(const std::optional<std::string>& executable_path,
                           const std::string& file);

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

// `s` as a double-quoted string literal, escaping what is not a printable character
// (\a \b \f \n \r \t \v, \xNN for other control bytes and invalid UTF-8, \uNNNN / \UNNNNNNNN for
// characters outside letters, marks, numbers, punctuation, symbols and the ASCII space).
std::string QuoteLiteral(std::string_view s);

}  // namespace vantrel
