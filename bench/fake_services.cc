#include "bench/fake_services.h"

#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/record_api_json.h"

#include <errno.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <random>
#include <utility>

namespace vantrel::bench {
namespace {

using testing::FakeHttpServer;
using testing::FormField;
using testing::JsonString;
using testing::RecordedRequest;
using testing::ScriptedReply;
using namespace std::chrono_literals;

constexpr char kOk[] = "Action completed successful";
constexpr char kCreatedAt[] = "2024-05-01 12:00:00";

struct StoredRecord {
  std::string id;
  std::string name;
  std::string type;
  std::string value;
  std::string mx = "0";
};

// The parts joined. (Building JSON this way, rather than with "literal" + string, also keeps
// GCC 12 from a false -Wrestrict warning.)
template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

std::string statusJson(std::string_view code, std::string_view message) {
  return concat("\"status\":{\"code\":", JsonString(code), ",\"message\":", JsonString(message),
                ",\"created_at\":", JsonString(kCreatedAt), "}");
}

std::string failureJson(std::string_view code, std::string_view message) {
  return concat("{", statusJson(code, message), "}");
}

std::string recordJson(const StoredRecord& record) {
  return concat(
      "{\"id\":", JsonString(record.id), ",\"ttl\":\"600\",\"value\":", JsonString(record.value),
      ",\"enabled\":\"1\",\"status\":\"enable\",\"updated_on\":", JsonString(kCreatedAt),
      ",\"name\":", JsonString(record.name),
      ",\"line\":\"默认\",\"line_id\":\"0\",\"type\":", JsonString(record.type),
      ",\"weight\":null,\"monitor_status\":\"\",\"remark\":\"\",\"use_aqb\":\"no\",\"mx\":",
      JsonString(record.mx), "}");
}

std::string listJson(const std::string& domain, const std::vector<StoredRecord>& records) {
  const std::string count = std::to_string(records.size());
  std::string out = concat(
      "{", statusJson("1", kOk), ",\"domain\":{\"id\":\"1000001\",\"name\":", JsonString(domain),
      ",\"punycode\":", JsonString(domain),
      ",\"grade\":\"DP_Free\",\"owner\":\"owner@example.com\",\"ext_status\":\"\","
      "\"ttl\":600,\"min_ttl\":600,\"dnspod_ns\":[\"ns1.example.net\",\"ns2.example.net\"],"
      "\"status\":\"enable\",\"can_handle_at_ns\":true},\"info\":{\"sub_domains\":\"",
      count, "\",\"record_total\":\"", count, "\",\"records_num\":\"", count, "\"},\"records\":[");
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out += ",";
    out += recordJson(records[i]);
  }
  out += "]}";
  return out;
}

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
      : login_token(options.login_token),
        echo_mode(options.echo_mode),
        api_mode(options.api_mode),
        echo_random(options.seed),
        api_random(options.seed ^ 0x9e3779b9u) {
    int next_id = 16'000'001;
    for (const FakeRecord& record : options.records) {
      std::vector<StoredRecord>& zone = zones[record.domain];
      if (zone.empty()) {
        zone.push_back({std::to_string(next_id++), "@", "NS", "ns1.example.net."});
        zone.push_back({std::to_string(next_id++), "@", "NS", "ns2.example.net."});
        zone.push_back({std::to_string(next_id++), "mail", "MX", "mx.example.net.", "10"});
      }
      // An AAAA record of the same name first: the client must pick the A record.
      zone.push_back({std::to_string(next_id++), record.name, "AAAA", "2001:db8::1"});
      zone.push_back({std::to_string(next_id++), record.name, "A", "192.0.2.1"});
    }
  }

  void count(std::uint64_t FakeServiceStats::*field) {
    std::lock_guard lock(stats_mutex);
    ++(stats.*field);
  }

  ScriptedReply Echo(const RecordedRequest& request);
  ScriptedReply Api(const RecordedRequest& request);
  // The reply to a well-formed call, with `apply` false when the change must not be stored.
  std::string answerCall(const std::string& path, const Form& form, bool apply);

  const std::string login_token;
  std::atomic<EchoMode> echo_mode;
  std::atomic<ApiMode> api_mode;

  // Used only by the echo server's handler, which is called once at a time.
  std::mt19937 echo_random;
  std::uint32_t address = 7;
  // Used only by the API server's handler.
  std::mt19937 api_random;
  std::map<std::string, std::vector<StoredRecord>> zones;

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

std::string FakeServices::State::answerCall(const std::string& path, const Form& form, bool apply) {
  const auto field = [&form](const char* key) { return FormField(form, key); };
  if (field("login_token") != login_token) {
    return failureJson("-1", "Login fail, please check login info");
  }
  const auto zone = zones.find(field("domain"));
  if (zone == zones.end()) return failureJson("6", "Domain id invalid");
  if (path == "/Record.List") return listJson(zone->first, zone->second);

  for (StoredRecord& record : zone->second) {
    if (record.id != field("record_id")) continue;
    if (record.type != "A" || record.name != field("sub_domain")) break;
    const std::string value = field("value");
    if (apply && record.value != value) {
      record.value = value;
      count(&FakeServiceStats::ddns_applied);
    }
    return concat("{", statusJson("1", kOk), ",\"record\":{\"id\":", record.id,
                  ",\"name\":", JsonString(record.name), ",\"value\":", JsonString(value), "}}");
  }
  return failureJson("8", "Record id invalid");
}

ScriptedReply FakeServices::State::Api(const RecordedRequest& request) {
  const std::string& path = request.target;
  if (path == "/Record.List") {
    count(&FakeServiceStats::list_requests);
  } else if (path == "/Record.Ddns") {
    count(&FakeServiceStats::ddns_requests);
  } else {
    return ScriptedReply::Text(404, "not found");
  }
  const Form form = testing::DecodeFormBody(request.body);
  const std::uint32_t roll = api_mode.load() == ApiMode::kChaos ? api_random() % 1000 : 1000;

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
    return jsonReply(failureJson(code, message));
  }
  if (roll < 60) {
    count(&FakeServiceStats::api_garbage);
    const std::string whole = answerCall(path, form, false);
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
  // The provider did the work, but its answer is lost on the way.
  if (roll < 90) {
    count(&FakeServiceStats::api_drops);
    const std::string whole = answerCall(path, form, true);
    return ScriptedReply::CloseEarly(whole, whole.size() / 3);
  }
  if (roll < 100) {
    count(&FakeServiceStats::api_slow);
    return ScriptedReply::Trickle(answerCall(path, form, true), 50ms, 16);
  }
  return jsonReply(answerCall(path, form, true));
}

FakeServices::FakeServices(FakeServicesOptions options)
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

}  // namespace vantrel::bench
