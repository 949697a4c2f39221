// The soak's command line:
//
//   soak [--runs N] [--period-ms N] [--timeout-ms N] [--segment N] [--seed N]
#pragma once

namespace vantrel::soak {

struct Options {
  long long runs = 10'000;
  long long period_ms = 3;     // of the schedule
  long long timeout_ms = 200;  // of every HTTP exchange
  long long segment = 100;     // runs between two samples of the process's figures
  long long seed = 1;          // of the fakes' chaos
};

// The options of `argv`; on a bad command line, prints the usage and exits with status 2.
Options ParseOptions(int argc, char** argv);

}  // namespace vantrel::soak
