// Splits the input at NUL bytes into an argument list and checks the parser's promises: either a
// path to go on with and nothing to print, or exit status 2 with the usage text in the output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"vantrel"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);

  const std::string default_path = "/etc/vantrel/vantrel.ini";
  const vantrel::CommandLine result = vantrel::ParseCommandLine(args, default_path);
  if (result.exit_status) {
    if (*result.exit_status != 2) std::abort();
    const std::string usage = vantrel::UsageText("vantrel", default_path);
    if (result.error_output.size() < usage.size() ||
        result.error_output.compare(result.error_output.size() - usage.size(), usage.size(),
                                    usage) != 0) {
      std::abort();
    }
  } else if (!result.error_output.empty()) {
    std::abort();
  }
  return 0;
}
