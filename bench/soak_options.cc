/*
 * Reads the command line as pairs of flag and value, writing each number straight into the Options
 * field its flag points to. A flag left out keeps its default, and of a repeated one the last
 * value stands.
 */
#include "bench/soak_options.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::soak {
namespace {

// Never returns, which the parser relies on: after an unknown flag it would otherwise dereference
// the map's end.
[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "soak: " << problem
            << "\nusage: soak [--runs N] [--period-ms N] [--timeout-ms N] [--segment N]"
               " [--seed N]\n";
  std::exit(2);
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options options;
  const std::map<std::string_view, long long*> flags = {
      {"--runs", &options.runs},
      {"--period-ms", &options.period_ms},
      {"--timeout-ms", &options.timeout_ms},
      {"--segment", &options.segment},
      {"--seed", &options.seed},
  };
  for (int i = 1; i < argc; i += 2) {
    const auto flag = flags.find(argv[i]);
    if (flag == flags.end()) usage(std::string("unknown option ") + argv[i]);
    if (i + 1 >= argc) usage(std::string("missing value after ") + argv[i]);
    const std::string_view text = argv[i + 1];
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), *flag->second);
    // Rejects trailing text such as "10x", numbers too large for the field, zero and negatives.
    if (error != std::errc() || end != text.data() + text.size() || *flag->second <= 0) {
      usage(std::string("not a positive number: ") + argv[i + 1]);
    }
  }
  return options;
}

}  // namespace vantrel::soak
