#include "service/ctl/ctl_program.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "build_config.h"
#include "config/near_miss.h"
#include "config/shown_text.h"

namespace vantrel {

namespace {

const CtlOption kHelpOption{'h', "help", "", "show this help and exit"};
const CtlOption kVersionOption{'V', "version", "", "show the version and exit"};

// "  -c, --config=FILE  the configuration file ..." lines, their help texts in one column.
std::string optionLines(const std::vector<CtlOption>& options) {
  std::vector<std::string> forms;
  std::size_t width = 0;
  for (const CtlOption& option : options) {
    std::string form = option.short_name != '\0' ? std::string("-") + option.short_name + ", "
                                                 : std::string("    ");
    // Appended piece by piece: GCC 12's -Wrestrict misjudges the inlined
    // operator+(const char*, std::string&&) at -O2 (GCC bug 105329).
    form += "--";
    form += option.long_name;
    if (!option.value_name.empty()) {
      form += '=';
      form += option.value_name;
    }
    width = std::max(width, form.size());
    forms.push_back(std::move(form));
  }
  std::string lines;
  for (std::size_t i = 0; i < options.size(); ++i) {
    lines +=
        "  " + forms[i] + std::string(width - forms[i].size() + 2, ' ') + options[i].help + "\n";
  }
  return lines;
}

std::string programHelp(std::span<const CtlCommand> commands) {
  std::string text = std::string("Usage: ") + kCtlProgramName + " COMMAND [OPTION]...\n" +
                     "The companion of vantrel, the dynamic DNS updater for DNSPod A records.\n" +
                     "\nCommands:\n";
  std::size_t width = 0;
  for (const CtlCommand& command : commands) width = std::max(width, command.name.size());
  for (const CtlCommand& command : commands) {
    text += "  " + std::string(command.name) + std::string(width - command.name.size() + 2, ' ') +
            std::string(command.summary) + "\n";
  }
  text += "\nOptions:\n" + optionLines({kHelpOption, kVersionOption}) + "\n'" + kCtlProgramName +
          " COMMAND --help' describes the options of a command.\n" +
          "Exit status: 0 when all is well, 1 when problems were found, 2 for a usage error.\n";
  return text;
}

std::string commandHelp(const CtlCommand& command) {
  std::vector<CtlOption> options = command.options;
  options.push_back(kHelpOption);
  return std::string("Usage: ") + kCtlProgramName + " " + std::string(command.name) + " " +
         std::string(command.usage) + "\n" + std::string(command.description) + "\nOptions:\n" +
         optionLines(options);
}

// A usage error: what is wrong, and where help is; exit status 2.
int usageError(CtlIo& io, const std::string& who, const std::string& what) {
  io.err(who + ": " + what + "\nTry '" + who + " --help' for more information.\n");
  return kCtlUsage;
}

std::string shown(std::string_view arg) {
  std::string quoted(1, '\'');
  quoted += ShownText(arg);
  quoted += '\'';
  return quoted;
}

// Parses the arguments after the command's name into `parsed`: nothing on success, or the
// usage error's text; `help` is set when -h/--help came.
std::optional<std::string> parseOptions(const CtlCommand& command,
                                        std::span<const std::string> args, CtlArguments& parsed,
                                        bool& help) {
  const auto byLong = [&](std::string_view name) -> const CtlOption* {
    for (const CtlOption& option : command.options) {
      if (option.long_name == name) return &option;
    }
    return nullptr;
  };
  const auto byShort = [&](char name) -> const CtlOption* {
    for (const CtlOption& option : command.options) {
      if (option.short_name == name) return &option;
    }
    return nullptr;
  };
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      return "unexpected argument " + shown(arg);
    }
    if (arg == "--") {
      options_end = true;
    } else if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
      if (name == kHelpOption.long_name && equals == std::string::npos) {
        help = true;
        continue;
      }
      const CtlOption* option = byLong(name);
      if (option == nullptr) return "unknown option " + shown("--" + name);
      if (option->value_name.empty()) {
        if (equals != std::string::npos) return "option " + shown("--" + name) + " takes no value";
        parsed.Set(option->long_name, "");
      } else if (equals != std::string::npos) {
        parsed.Set(option->long_name, arg.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        parsed.Set(option->long_name, args[++i]);
      } else {
        return "option " + shown("--" + name) + " needs a value";
      }
    } else {
      // A group of short options; one that takes a value takes the rest of the group, or the
      // next argument.
      for (std::size_t j = 1; j < arg.size(); ++j) {
        if (arg[j] == kHelpOption.short_name) {
          help = true;
          continue;
        }
        const CtlOption* option = byShort(arg[j]);
        if (option == nullptr) return "unknown option " + shown(std::string("-") + arg[j]);
        if (option->value_name.empty()) {
          parsed.Set(option->long_name, "");
          continue;
        }
        if (j + 1 < arg.size()) {
          parsed.Set(option->long_name, arg.substr(j + 1));
        } else if (i + 1 < args.size()) {
          parsed.Set(option->long_name, args[++i]);
        } else {
          return "option " + shown(std::string("-") + arg[j]) + " needs a value";
        }
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool CtlArguments::Has(std::string_view long_name) const {
  return given_.find(long_name) != given_.end();
}

std::string CtlArguments::Value(std::string_view long_name, std::string_view fallback) const {
  const auto it = given_.find(long_name);
  return it == given_.end() ? std::string(fallback) : it->second;
}

void CtlArguments::Set(std::string_view long_name, std::string value) {
  given_[std::string(long_name)] = std::move(value);
}

int RunCtl(const std::vector<std::string>& args, std::span<const CtlCommand> commands, CtlIo& io) {
  const std::string program = kCtlProgramName;
  if (args.size() < 2) return usageError(io, program, "no command given");
  const std::string& first = args[1];
  if (first == "-h" || first == "--help") {
    io.out(programHelp(commands));
    return kCtlFine;
  }
  if (first == "-V" || first == "--version") {
    io.out(program + " (vantrel) " + build::kVersion + "\n");
    return kCtlFine;
  }
  if (first.starts_with('-')) return usageError(io, program, "unknown option " + shown(first));

  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const CtlCommand& c) { return c.name == first; });
  if (command == commands.end()) {
    std::vector<std::string_view> names;
    for (const CtlCommand& c : commands) names.push_back(c.name);
    const std::string_view nearest = NearestName(first, names);
    return usageError(
        io, program,
        "unknown command " + shown(first) +
            (nearest.empty() ? "" : " (did you mean '" + std::string(nearest) + "'?)"));
  }

  CtlArguments parsed;
  bool help = false;
  const std::optional<std::string> error =
      parseOptions(*command, std::span(args).subspan(2), parsed, help);
  const std::string who = program + " " + std::string(command->name);
  if (error) return usageError(io, who, *error);
  if (help) {
    io.out(commandHelp(*command));
    return kCtlFine;
  }
  return command->run(parsed, io);
}

}  // namespace vantrel
