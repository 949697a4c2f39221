#include "tests/fakes/fake_services.h"

#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/record_api_json.h"
#include "tests/testing/record_table.h"

#include <errno.h>
#include <unistd.h>

#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <utility>

namespace vantrel::fakes {
namespace {

using testing::FakeHttpServer;
using testing::RecordedRequest;
using testing::ScriptedReply;
using namespace std::chrono_literals;

ScriptedReply jsonReply(std::string body) {
  ScriptedReply reply;
  reply.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
  reply.body = std::move(body);
  return reply;
}

}  // namespace

std::optional<EchoMode> ParseEchoMode(std::string_view name) {
  if (name == "same") return EchoMode::kSame;
  if (name == "changing") return EchoMode::kChanging;
  if (name == "chaos") return EchoMode::kChaos;
  return std::nullopt;
}

std::optional<ApiMode> ParseApiMode(std::string_view name) {
  if (name == "healthy") return ApiMode::kHealthy;
  if (name == "chaos") return ApiMode::kChaos;
  if (name == "huge") return ApiMode::kHuge;
  return std::nullopt;
}

std::string FakeServiceStats::ToLine() const {
  const std::pair<const char*, std::uint64_t> fields[] = {
      {"echo_connections", echo_connections},
      {"echo", echo_requests},
      {"echo_changes", echo_address_changes},
      {"echo_garbage", echo_garbage},
      {"echo_5xx", echo_server_errors},
      {"echo_hangs", echo_hangs},
      {"echo_drops", echo_drops},
      {"api_connections", api_connections},
      {"list", list_requests},
      {"ddns", ddns_requests},
      {"ddns_applied", ddns_applied},
      {"modify", modify_requests},
      {"modify_applied", modify_applied},
      {"api_5xx", api_server_errors},
      {"api_bad_status", api_bad_status},
      {"api_garbage", api_garbage},
      {"api_hangs", api_hangs},
      {"api_drops", api_drops},
      {"api_slow", api_slow},
  };
  std::string line;
  for (const auto& [name, value] : fields) {
    if (!line.empty()) line += ' ';
    line += std::string(name) + "=" + std::to_string(value);
  }
  return line;
}

struct FakeServices::State {
  explicit State(const FakeServicesOptions& options)
      : echo_mode(options.echo_mode),
        api_mode(options.api_mode),
        echo_random(options.seed),
        api_random(options.seed ^ 0x9e3779b9u),
        table(options.login_token) {
    int next_id = 16'000'001;
    const auto id = [&next_id] { return std::to_string(next_id++); };
    const auto initial = [](const std::string& type) {
      return type == "AAAA" ? "2001:db8::1" : "192.0.2.1";
    };
    std::set<std::string> domains;
    std::set<std::tuple<std::string, std::string, std::string>> configured;
    for (const FakeRecord& record : options.records) {
      configured.emplace(record.domain, record.name, record.type);
    }
    std::set<std::tuple<std::string, std::string, std::string>> others;  // added already
    for (const FakeRecord& record : options.records) {
      // The list also holds the apex's NS records (RecordListJson) and a mail exchanger.
      if (domains.insert(record.domain).second) {
        table.Add(record.domain,
                  {.id = id(), .name = "mail", .value = "mx.example.net.", .type = "MX"});
      }
      // A record of the other address type and the same name first: the client must pick the
      // one of its own type.
      const std::string other = record.type == "AAAA" ? "A" : "AAAA";
      if (!configured.contains({record.domain, record.name, other}) &&
          others.emplace(record.domain, record.name, other).second) {
        table.Add(record.domain,
                  {.id = id(), .name = record.name, .value = initial(other), .type = other});
      }
      table.Add(record.domain, {.id = id(),
                                .name = record.name,
                                .value = initial(record.type),
                                .type = record.type,
                                .line = record.line,
                                .line_id = record.line_id});
    }
  }

  void count(std::uint64_t FakeServiceStats::*field) {
    std::lock_guard lock(stats_mutex);
    ++(stats.*field);
  }

  ScriptedReply Echo(const RecordedRequest& request);
  ScriptedReply Api(const RecordedRequest& request);
  // The chaos mode's faults around the table: before it answers (a reply that leaves the records
  // as they are), and after (how its answer is delivered).
  std::optional<ScriptedReply> faultBefore(std::uint32_t roll, const std::string& endpoint,
                                           const Form& form);
  ScriptedReply deliver(std::uint32_t roll, std::string body);

  std::atomic<EchoMode> echo_mode;
  std::atomic<ApiMode> api_mode;

  // Used only by the echo server's handler, which is called once at a time.
  std::mt19937 echo_random;
  std::uint32_t address = 7;
  // Used only by the API server's handler.
  std::mt19937 api_random;
  testing::RecordTable table;

  mutable std::mutex stats_mutex;
  FakeServiceStats stats;  // guarded by stats_mutex
};

ScriptedReply FakeServices::State::Echo(const RecordedRequest&) {
  count(&FakeServiceStats::echo_requests);
  const EchoMode mode = echo_mode.load();
  const std::uint32_t roll = echo_random() % 1000;
  if (mode == EchoMode::kChanging || (mode == EchoMode::kChaos && roll % 30 == 0)) {
    ++address;
    count(&FakeServiceStats::echo_address_changes);
  }
  const std::string text = "203.0.113." + std::to_string(1 + address % 254);
  if (mode != EchoMode::kChaos) return ScriptedReply::Text(200, text + "\n");

  if (roll < 20) {
    count(&FakeServiceStats::echo_garbage);
    return ScriptedReply::Text(200, "<html><body>busy, try later</body></html>");
  }
  if (roll < 30) {
    count(&FakeServiceStats::echo_server_errors);
    return ScriptedReply::Text(500, "error code: 1102");
  }
  if (roll < 40) {
    count(&FakeServiceStats::echo_hangs);
    return ScriptedReply::Hang();
  }
  if (roll < 50) {
    count(&FakeServiceStats::echo_drops);
    return ScriptedReply::CloseEarly(text + "\n", 0);
  }
  // Echo services differ in the white space around the address.
  switch (roll % 4) {
    case 0:
      return ScriptedReply::Text(200, text);
    case 1:
      return ScriptedReply::Text(200, "  " + text + "\r\n");
    default:
      return ScriptedReply::Text(200, text + "\n");
  }
}

ScriptedReply FakeServices::State::Api(const RecordedRequest& request) {
  const std::string& path = request.target;
  if (path == "/Record.List") {
    count(&FakeServiceStats::list_requests);
  } else if (path == "/Record.Ddns") {
    count(&FakeServiceStats::ddns_requests);
  } else if (path == "/Record.Modify") {
    count(&FakeServiceStats::modify_requests);
  } else {
    return ScriptedReply::Text(404, "not found");
  }
  const std::string endpoint = path.substr(1);
  if (endpoint == "Record.List" && api_mode.load() == ApiMode::kHuge) {
    const std::string head = R"({"status":{"code":"1","message":")";
    const std::string tail = R"("},"records":[]})";
    return jsonReply(head + std::string((4 << 20) - head.size() - tail.size(), '\xFF') + tail);
  }
  const Form form = testing::DecodeFormBody(request.body);
  const std::uint32_t roll = api_mode.load() == ApiMode::kChaos ? api_random() % 1000 : 1000;
  if (std::optional<ScriptedReply> fault = faultBefore(roll, endpoint, form)) return *fault;

  const std::uint64_t applied_before = table.applied_changes();
  std::string body = table.Answer(endpoint, form);
  if (table.applied_changes() != applied_before) {
    count(endpoint == "Record.Modify" ? &FakeServiceStats::modify_applied
                                      : &FakeServiceStats::ddns_applied);
  }
  return deliver(roll, std::move(body));
}

std::optional<ScriptedReply> FakeServices::State::faultBefore(std::uint32_t roll,
                                                              const std::string& endpoint,
                                                              const Form& form) {
  if (roll < 20) {
    count(&FakeServiceStats::api_server_errors);
    return ScriptedReply::Text(500, "<html><body><h1>500 Internal Server Error</h1></body></html>");
  }
  if (roll < 40) {
    count(&FakeServiceStats::api_bad_status);
    static constexpr std::pair<const char*, const char*> kRefusals[] = {
        {"-1", "Login fail, please check login info"},
        {"-15", "Domain is locked"},
        {"83", "Account has been locked"},
    };
    const auto& [code, message] = kRefusals[roll % 3];
    return jsonReply(testing::StatusReplyJson(code, message));
  }
  if (roll < 60) {
    count(&FakeServiceStats::api_garbage);
    // Answered by a copy of the table: a garbled reply must not change a record.
    testing::RecordTable scratch = table;
    const std::string whole = scratch.Answer(endpoint, form);
    static constexpr const char* kGarbage[] = {
        "<html><body><h1>502 Bad Gateway</h1></body></html>",
        "",
        "{\"status\":{\"code\":1,\"message\":\"numeric code\"}}",
    };
    // A reply cut in half, or one of the fixed bodies above.
    return jsonReply(roll % 4 == 0 ? whole.substr(0, whole.size() / 2) : kGarbage[roll % 3]);
  }
  if (roll < 70) {
    count(&FakeServiceStats::api_hangs);
    return ScriptedReply::Hang();
  }
  return std::nullopt;
}

ScriptedReply FakeServices::State::deliver(std::uint32_t roll, std::string body) {
  // The provider did the work, but its answer is lost on the way.
  if (roll < 90) {
    count(&FakeServiceStats::api_drops);
    const std::size_t cut = body.size() / 3;
    return ScriptedReply::CloseEarly(std::move(body), cut);
  }
  if (roll < 100) {
    count(&FakeServiceStats::api_slow);
    return ScriptedReply::Trickle(std::move(body), 50ms, 16);
  }
  return jsonReply(std::move(body));
}

FakeServices::FakeServices(const FakeServicesOptions& options)
    : state_(std::make_unique<State>(options)),
      echo_(FakeHttpServer::Options{.tls = true, .port = options.echo_port}),
      api_(FakeHttpServer::Options{.tls = true, .port = options.api_port}) {
  echo_.SetHandler([state = state_.get()](const RecordedRequest& r) { return state->Echo(r); });
  api_.SetHandler([state = state_.get()](const RecordedRequest& r) { return state->Api(r); });
}

FakeServices::~FakeServices() = default;

void FakeServices::SetEchoMode(EchoMode mode) { state_->echo_mode.store(mode); }

void FakeServices::SetApiMode(ApiMode mode) { state_->api_mode.store(mode); }

void FakeServices::SetIdleClose(std::chrono::milliseconds idle) {
  echo_.SetIdleClose(idle);
  api_.SetIdleClose(idle);
}

FakeServiceStats FakeServices::Stats() const {
  FakeServiceStats stats;
  {
    std::lock_guard lock(state_->stats_mutex);
    stats = state_->stats;
  }
  stats.echo_connections = echo_.ConnectionCount();
  stats.api_connections = api_.ConnectionCount();
  return stats;
}

void ServeControl(FakeServices& services, int in_fd, int out_fd) {
  const auto reply = [out_fd](std::string line) {
    line.push_back('\n');
    std::string_view rest = line;
    while (!rest.empty()) {
      const ssize_t n = ::write(out_fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  };
  std::string buffer;
  char chunk[256];
  for (;;) {
    const std::size_t newline = buffer.find('\n');
    if (newline == std::string::npos) {
      const ssize_t n = ::read(in_fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    const std::string line = buffer.substr(0, newline);
    buffer.erase(0, newline + 1);
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "quit") return;
    if (command == "stats") {
      reply(services.Stats().ToLine());
    } else if (command == "echo" && ParseEchoMode(argument)) {
      services.SetEchoMode(*ParseEchoMode(argument));
      reply("ok");
    } else if (command == "api" && ParseApiMode(argument)) {
      services.SetApiMode(*ParseApiMode(argument));
      reply("ok");
    } else if (command == "idle-close" && !argument.empty() &&
               argument.find_first_not_of("0123456789") == std::string::npos) {
      services.SetIdleClose(std::chrono::milliseconds(std::stoll(argument)));
      reply("ok");
    } else {
      reply("error unknown command: " + line);
    }
  }
}

}  // namespace vantrel::fakes
