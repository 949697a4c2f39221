// Splits the input at NUL bytes into an argument list (after the program name) and checks the
// parser's promises: either a configuration path taken from a "-c" argument (or the default)
// and nothing to print, or exit status 2 with the usage text, alone or after one of the three
// error lines. Arguments after a "--" that ends the options change nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "tests/fuzz/fuzz_report.h"

namespace vantrel {
namespace {

constexpr char kProgram[] = "vantrel";
constexpr char kDefaultPath[] = "/etc/vantrel/vantrel.ini";

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// True when `path` can have come from `arg` and the argument after it.
bool namesPath(const std::vector<std::string>& args, std::size_t i, const std::string& path) {
  const std::string& arg = args[i];
  if (arg == "-c" || arg == "--c") return i + 1 < args.size() && args[i + 1] == path;
  return arg == "-c=" + path || arg == "--c=" + path;
}

void check(std::string_view input) {
  std::vector<std::string> args{kProgram};
  std::size_t start = 0;
  while (true) {
    const std::size_t end = input.find('\0', start);
    args.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const auto fail = [&](const std::string& what) {
    fuzz::Fail("command_line_fuzzer", input, what);
  };

  const CommandLine result = ParseCommandLine(args, kDefaultPath);
  const std::string usage = UsageText(kProgram, kDefaultPath);
  if (result.exit_status) {
    if (*result.exit_status != 2) fail("exit status " + std::to_string(*result.exit_status));
    const std::string& out = result.error_output;
    if (out != usage) {
      if (out.size() <= usage.size() ||
          out.compare(out.size() - usage.size(), usage.size(), usage) != 0) {
        fail("output does not end with the usage text: " + fuzz::Printable(out));
      }
      const std::string_view line(out.data(), out.size() - usage.size());
      if (line.back() != '\n' ||
          !(startsWith(line, "flag provided but not defined: -") ||
            line == "flag needs an argument: -c\n" || startsWith(line, "bad flag syntax: -"))) {
        fail("unexpected error line: " + fuzz::Printable(line));
      }
    }
  } else {
    if (!result.error_output.empty()) fail("output without an exit: " + result.error_output);
    bool found = result.config_path == kDefaultPath;
    for (std::size_t i = 1; i < args.size() && !found; ++i) {
      found = namesPath(args, i, result.config_path);
    }
    if (!found) fail("path from nowhere: " + fuzz::Printable(result.config_path));
  }

  // Unless the last argument still waits for its value, "--" and anything after it are ignored.
  if (result.error_output.find("flag needs an argument") != std::string::npos) return;
  std::vector<std::string> longer = args;
  longer.insert(longer.end(), {"--", "-x", "-c", "other"});
  const CommandLine again = ParseCommandLine(longer, kDefaultPath);
  if (again.exit_status != result.exit_status || again.error_output != result.error_output ||
      (!result.exit_status && again.config_path != result.config_path)) {
    fail("appending \"--\" and more arguments changes the result");
  }
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
