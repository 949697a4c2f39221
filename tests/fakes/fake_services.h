// vantrel's two outside services, faked on loopback for the checks that run a whole vantrel
// (through the fake_services program and tests/fakes/fakes.sh), the soak test and the footprint
// benchmark: an HTTPS address echo and an HTTPS record API that keeps its records in memory.
// Both are FakeHttpServers of the test fixtures, so they present the certificate of the test
// CA (tests/testing/test_certificates.h): clients trust them through that CA's file. The record
// API answers through the tests' RecordTable (tests/testing/record_table.h); its chaos mode only
// wraps faults around that table's answers.
//
// Every reply is decided by the mode in force when the request arrives; modes can be switched
// at any time from another thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testing/fake_http_server.h"

namespace vantrel::fakes {

enum class EchoMode {
  kSame,      // always the current address
  kChanging,  // a new address for every request
  kChaos,     // the address changes now and then; garbage, 5xx, hangs and drops mixed in
};

enum class ApiMode {
  kHealthy,  // every call answered as the provider would
  kChaos,    // 5xx, a failing status code, garbage JSON, hangs, drops and slow bodies mixed in
  kHuge,     // every "Record.List" answered by the largest body a client reads (4 MiB): status
             // "1" with a message of invalid UTF-8 bytes, each of which decodes to three bytes
};

std::optional<EchoMode> ParseEchoMode(std::string_view name);
std::optional<ApiMode> ParseApiMode(std::string_view name);

// One A or AAAA record that the fake API holds, set through "Record.Ddns" or "Record.Modify"
// (besides a few records of other types per domain, among them one of the other address type
// and the same name, listed first, unless that one is configured too). Records of one name and
// type on several lines, or several on one line, are listed in the order given.
struct FakeRecord {
  std::string domain;
  std::string name;
  std::string type = "A";
  std::string line = "默认";
  std::string line_id = "0";
};

struct FakeServicesOptions {
  std::uint16_t echo_port = 0;  // 0: any free port
  std::uint16_t api_port = 0;
  // The only login_token that the API accepts; others get the provider's login failure.
  std::string login_token = "10000,fake-token";
  std::vector<FakeRecord> records = {{"example.com", "home"}, {"example.org", "www"}};
  EchoMode echo_mode = EchoMode::kSame;
  ApiMode api_mode = ApiMode::kHealthy;
  std::uint32_t seed = 1;  // of the chaos modes' choices
};

// What the fakes have served so far.
struct FakeServiceStats {
  std::uint64_t echo_connections = 0;
  std::uint64_t echo_requests = 0;
  std::uint64_t echo_address_changes = 0;
  std::uint64_t echo_garbage = 0;
  std::uint64_t echo_server_errors = 0;
  std::uint64_t echo_hangs = 0;
  std::uint64_t echo_drops = 0;
  std::uint64_t api_connections = 0;
  std::uint64_t list_requests = 0;
  std::uint64_t ddns_requests = 0;
  std::uint64_t ddns_applied = 0;  // Record.Ddns calls that changed a stored value
  std::uint64_t modify_requests = 0;
  std::uint64_t modify_applied = 0;  // Record.Modify calls that changed a stored value
  std::uint64_t api_server_errors = 0;
  std::uint64_t api_bad_status = 0;
  std::uint64_t api_garbage = 0;
  std::uint64_t api_hangs = 0;
  std::uint64_t api_drops = 0;
  std::uint64_t api_slow = 0;

  // "key=value" pairs separated by spaces, one line without a newline.
  std::string ToLine() const;
};

class FakeServices {
 public:
  // Starts both servers; throws std::runtime_error when a port cannot be had.
  explicit FakeServices(const FakeServicesOptions& options);
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  std::uint16_t echo_port() const { return echo_.port(); }
  std::uint16_t api_port() const { return api_.port(); }
  std::string EchoUrl() const { return echo_.Url("/"); }
  std::string ApiBase() const { return api_.Url(""); }

  void SetEchoMode(EchoMode mode);
  void SetApiMode(ApiMode mode);
  // Both servers close connections idle for longer than `idle` (zero: never), so that a client
  // whose requests come further apart pays a new TLS handshake each time.
  void SetIdleClose(std::chrono::milliseconds idle);
  FakeServiceStats Stats() const;

 private:
  struct State;
  // Declared before the servers: their handlers use it until the servers are gone.
  std::unique_ptr<State> state_;
  testing::FakeHttpServer echo_;
  testing::FakeHttpServer api_;
};

// Serves control commands, one per line, read from `in_fd`, answering each with one line on
// `out_fd`, until "quit" or the end of input:
//   "echo same|changing|chaos", "api healthy|chaos|huge" -> "ok" (or "error ...")
//   "idle-close MS"  (SetIdleClose; 0: never)         -> "ok"
//   "stats"                                          -> FakeServiceStats::ToLine()
void ServeControl(FakeServices& services, int in_fd, int out_fd);

}  // namespace vantrel::fakes
