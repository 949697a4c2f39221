// fake_services: the loopback echo and record API of tests/fakes/fake_services.h as a program of
// its own, for the checks that run a real vantrel binary against them (scripts/memory-check,
// scripts/emulated-check, tests/packaging/systemd_check.sh and bench/footprint, through
// tests/fakes/fakes.sh) and for the soak (through tests/fakes/fake_services_process.h).
//
//   fake_services [--echo-port N] [--api-port N] [--ca-out PATH] [--echo same|changing|chaos]
//                 [--api healthy|chaos|huge] [--seed N] [--token ID,TOKEN] [--record
//                 DOMAIN:NAME[:A|AAAA[:LINE[:LINE_ID]]]]...
//
// Each --record is an A record unless AAAA is given, on the line 默认 (id 0) unless another is
// given (its id 0 unless given too); without any, the records are example.com:home and
// example.org:www, both A.
// Ports default to any free one. Once both servers listen it writes the test CA's certificate
// to PATH (the file a client must trust) and prints one line,
//   ready echo=<port> api=<port> closed=<port>
// where `closed` is a loopback port reserved with nothing listening (for proxy variables that
// must lead nowhere). Then it serves the control commands of ServeControl on standard input and
// output until "quit" or the end of input.
#include <stdio.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fakes/fake_services.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/test_certificates.h"

namespace {

using namespace vantrel::fakes;

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "fake_services: " << problem
            << "\nusage: fake_services [--echo-port N] [--api-port N] [--ca-out PATH]"
               " [--echo same|changing|chaos] [--api healthy|chaos|huge] [--seed N]"
               " [--token ID,TOKEN] [--record DOMAIN:NAME[:A|AAAA[:LINE[:LINE_ID]]]]...\n";
  std::exit(2);
}

template <typename Number>
Number parseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    usage("not a number: " + std::string(text));
  }
  return value;
}

void writeFileAtomically(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) usage("cannot write " + temporary);
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  FakeServicesOptions options;
  std::string ca_out;
  bool records_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) usage("missing value after " + std::string(flag));
    const std::string_view value = argv[++i];
    if (flag == "--echo-port") {
      options.echo_port = parseNumber<std::uint16_t>(value);
    } else if (flag == "--api-port") {
      options.api_port = parseNumber<std::uint16_t>(value);
    } else if (flag == "--ca-out") {
      ca_out = value;
    } else if (flag == "--echo") {
      if (!ParseEchoMode(value)) usage("unknown echo mode " + std::string(value));
      options.echo_mode = *ParseEchoMode(value);
    } else if (flag == "--api") {
      if (!ParseApiMode(value)) usage("unknown api mode " + std::string(value));
      options.api_mode = *ParseApiMode(value);
    } else if (flag == "--seed") {
      options.seed = parseNumber<std::uint32_t>(value);
    } else if (flag == "--token") {
      options.login_token = value;
    } else if (flag == "--record") {
      std::vector<std::string> parts;
      for (std::string_view rest = value;;) {
        const std::size_t colon = rest.find(':');
        parts.emplace_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
      if (parts.size() < 2 || parts.size() > 5) {
        usage("--record needs DOMAIN:NAME[:A|AAAA[:LINE[:LINE_ID]]]");
      }
      FakeRecord record{parts[0], parts[1]};
      if (parts.size() > 2) {
        record.type = parts[2];
        if (record.type != "A" && record.type != "AAAA") {
          usage("--record takes the type A or AAAA, not " + record.type);
        }
      }
      if (parts.size() > 3) record.line = parts[3];
      if (parts.size() > 4) record.line_id = parts[4];
      if (!records_given) options.records.clear();
      records_given = true;
      options.records.push_back(std::move(record));
    } else {
      usage("unknown option " + std::string(flag));
    }
  }

  try {
    FakeServices services(options);
    const vantrel::testing::ClosedLoopbackPort closed;
    if (!ca_out.empty()) writeFileAtomically(ca_out, vantrel::testing::TestCaPem());
    std::cout << "ready echo=" << services.echo_port() << " api=" << services.api_port()
              << " closed=" << closed.port() << std::endl;
    ServeControl(services, STDIN_FILENO, STDOUT_FILENO);
  } catch (const std::exception& e) {
    std::cerr << "fake_services: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
