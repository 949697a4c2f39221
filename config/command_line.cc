#include "config/command_line.h"

#include <cstddef>
#include <utility>

#include "config/quote_literal.h"

namespace vantrel {

namespace {

constexpr int kUsageExitStatus = 2;

CommandLine failure(std::string output) {
  return CommandLine{"", kUsageExitStatus, std::move(output)};
}

}  // namespace

std::string UsageText(std::string_view program, std::string_view default_path) {
  // The option's description is empty, so the second line holds only the default.
  return "Usage of " + std::string(program) + ":\n" + "  -c string\n" + "    \t" + " (default " +
         QuoteLiteral(default_path) + ")\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::string& default_path) {
  const std::string program = args.empty() ? "" : args.front();
  const auto usageAfter = [&](const std::string& line) {
    return failure(line + "\n" + UsageText(program, default_path));
  };

  CommandLine result{default_path, std::nullopt, ""};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and anything not starting with "-" end the options; the rest is ignored.
    if (arg.size() < 2 || arg[0] != '-') break;
    std::size_t hyphens = 1;
    if (arg[1] == '-') {
      if (arg.size() == 2) break;  // "--" ends the options and is itself consumed
      hyphens = 2;
    }
    std::string name = arg.substr(hyphens);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return usageAfter("bad flag syntax: " + arg);
    }
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "h" || name == "help") return failure(UsageText(program, default_path));
    if (name != "c") return usageAfter("flag provided but not defined: -" + name);
    if (!value.has_value()) {
      if (i + 1 == args.size()) return usageAfter("flag needs an argument: -" + name);
      value = args[++i];  // taken whatever it looks like, even "-x"
    }
    result.config_path = *value;  // a later -c overrides an earlier one
  }
  return result;
}

}  // namespace vantrel
