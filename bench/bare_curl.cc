// bare_curl: the footprint benchmark's baseline. The requests of vantrel's update run made by
// about the least a libcurl + OpenSSL program can be: one thread, one reused easy handle, the
// JSON replies searched as text. Every period it GETs the echo and, when the address differs
// from the last one applied, posts Record.List for each record and Record.Ddns where the value
// differs, then writes one line per decision to standard error. Runs until it is killed.
//
//   bare_curl --echo URL --api BASE (--ca FILE | --capath DIR) --period-ms N --token ID,TOKEN
//             --record DOMAIN:NAME [--record DOMAIN:NAME]...
//
// --ca trusts that bundle alone; --capath looks roots up in that hashed directory, with no
// bundle, as vantrel does with the system's directory.
#include <curl/curl.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Record {
  std::string domain;
  std::string name;
};

struct Settings {
  std::string echo;
  std::string api;
  std::string ca;
  std::string capath;
  long period_ms = 0;
  std::string token;
  std::vector<Record> records;
};

[[noreturn]] void usage() {
  std::fputs(
      "usage: bare_curl --echo URL --api BASE (--ca FILE | --capath DIR) --period-ms N"
      " --token ID,TOKEN"
      " --record DOMAIN:NAME...\n",
      stderr);
  std::exit(2);
}

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--echo") {
      settings.echo = value;
    } else if (flag == "--api") {
      settings.api = value;
    } else if (flag == "--ca") {
      settings.ca = value;
    } else if (flag == "--capath") {
      settings.capath = value;
    } else if (flag == "--period-ms") {
      settings.period_ms = std::strtol(value.c_str(), nullptr, 10);
    } else if (flag == "--token") {
      settings.token = value;
    } else if (flag == "--record" && value.find(':') != std::string::npos) {
      settings.records.push_back(
          {value.substr(0, value.find(':')), value.substr(value.find(':') + 1)});
    } else {
      usage();
    }
  }
  if (argc % 2 == 0 || settings.echo.empty() || settings.api.empty() || settings.period_ms <= 0 ||
      settings.token.empty() || settings.records.empty()) {
    usage();
  }
  return settings;
}

std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

class Client {
 public:
  explicit Client(const Settings& settings) : handle_(curl_easy_init()) {
    if (handle_ == nullptr) std::exit(1);
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, 10'000L);
    curl_easy_setopt(handle_, CURLOPT_PROXY, "");
    if (!settings.ca.empty()) {
      curl_easy_setopt(handle_, CURLOPT_CAINFO, settings.ca.c_str());
      curl_easy_setopt(handle_, CURLOPT_CAPATH, nullptr);
    } else if (!settings.capath.empty()) {
      curl_easy_setopt(handle_, CURLOPT_CAINFO, nullptr);
      curl_easy_setopt(handle_, CURLOPT_CAPATH, settings.capath.c_str());
    }
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, "bare_curl");
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
  }

  // The body, or nothing on a failed exchange.
  bool Get(const std::string& url, std::string& body) {
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    return perform(url, body);
  }

  bool Post(const std::string& url, const std::vector<std::pair<std::string, std::string>>& form,
            std::string& body) {
    std::string fields;
    for (const auto& [key, value] : form) {
      char* escaped = curl_easy_escape(handle_, value.data(), static_cast<int>(value.size()));
      if (!fields.empty()) fields += '&';
      fields += key + "=" + escaped;
      curl_free(escaped);
    }
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(fields.size()));
    curl_easy_setopt(handle_, CURLOPT_COPYPOSTFIELDS, fields.c_str());
    return perform(url, body);
  }

 private:
  bool perform(const std::string& url, std::string& body) {
    body_.clear();
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    const bool ok = curl_easy_perform(handle_) == CURLE_OK;
    body = std::move(body_);
    return ok;
  }

  CURL* handle_;
  std::string body_;
};

// The string value of `"key":"..."` in `object`, if any.
std::string field(std::string_view object, std::string_view key) {
  std::string marker = "\"";
  marker.append(key).append("\":\"");
  const std::size_t start = object.find(marker);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + marker.size();
  return std::string(object.substr(from, object.find('"', from) - from));
}

// Makes the A record `record` hold `ip`. True on success.
bool update(Client& client, const Settings& settings, const Record& record, const std::string& ip) {
  std::string body;
  if (!client.Post(settings.api + "/Record.List",
                   {{"domain", record.domain}, {"format", "json"}, {"login_token", settings.token}},
                   body) ||
      field(body, "code") != "1") {
    return false;
  }
  const std::size_t records = body.find("\"records\":[");
  if (records == std::string::npos) return false;
  std::string_view rest = std::string_view(body).substr(records);
  for (std::size_t end; (end = rest.find('}')) != std::string_view::npos;
       rest.remove_prefix(end + 1)) {
    const std::string_view object = rest.substr(0, end);
    if (field(object, "name") != record.name || field(object, "type") != "A") continue;
    if (field(object, "value") == ip) return true;
    return client.Post(settings.api + "/Record.Ddns",
                       {{"domain", record.domain},
                        {"format", "json"},
                        {"login_token", settings.token},
                        {"record_id", field(object, "id")},
                        {"record_line", field(object, "line")},
                        {"sub_domain", record.name},
                        {"value", ip}},
                       body) &&
           field(body, "code") == "1";
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Client client(settings);
  std::string last;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    std::string body;
    if (client.Get(settings.echo, body)) {
      while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' ')) {
        body.pop_back();
      }
      if (body == last) {
        std::fprintf(stderr, "%s unchanged\n", body.c_str());
      } else {
        bool all = true;
        for (const Record& record : settings.records) {
          const bool ok = update(client, settings, record, body);
          std::fprintf(stderr, "%s %s.%s %s\n", body.c_str(), record.name.c_str(),
                       record.domain.c_str(), ok ? "refreshed" : "failed");
          all = all && ok;
        }
        last = all ? body : std::string();
      }
    }
    next.tv_nsec += settings.period_ms % 1000 * 1'000'000;
    next.tv_sec += settings.period_ms / 1000 + next.tv_nsec / 1'000'000'000;
    next.tv_nsec %= 1'000'000'000;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
