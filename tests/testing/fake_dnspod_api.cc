#include "tests/testing/fake_dnspod_api.h"

#include <utility>

#include "support/text.h"
#include "tests/testing/record_api_json.h"

namespace vantrel::testing {
namespace {

std::string decodeComponent(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

ScriptedReply json(std::string body) {
  ScriptedReply reply;
  reply.status = 200;
  reply.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  reply.body = std::move(body);
  return reply;
}

ScriptedReply html(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", "text/html");
  reply.body = std::move(body);
  return reply;
}

ScriptedReply statusOnly(std::string_view code, std::string_view message) {
  return json(StatusReplyJson(code, message));
}

}  // namespace

Form DecodeFormBody(std::string_view body) {
  Form form;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string key = decodeComponent(pair.substr(0, eq));
    form[key].push_back(eq == std::string_view::npos ? "" : decodeComponent(pair.substr(eq + 1)));
  }
  return form;
}

FakeDnspodApi::FakeDnspodApi(std::string login_token) : table_(std::move(login_token)) {
  server_.SetHandler([this](const RecordedRequest& request) { return answer(request); });
}

void FakeDnspodApi::AddRecord(const std::string& domain, Record record) {
  std::lock_guard lock(mutex_);
  table_.Add(domain, std::move(record));
}

void FakeDnspodApi::SetPageSize(std::size_t records) {
  std::lock_guard lock(mutex_);
  table_.SetPageSize(records);
}

FakeDnspodApi::Record FakeDnspodApi::Stored(const std::string& domain, const std::string& name,
                                            const std::string& type) const {
  std::lock_guard lock(mutex_);
  const Record* record = table_.Find(domain, name, type);
  return record == nullptr ? Record{} : *record;
}

std::string FakeDnspodApi::Value(const std::string& domain, const std::string& name,
                                 const std::string& type) const {
  std::lock_guard lock(mutex_);
  return table_.Value(domain, name, type);
}

std::string FakeDnspodApi::ValueOf(const std::string& domain, const std::string& id) const {
  std::lock_guard lock(mutex_);
  return table_.ValueOf(domain, id);
}

void FakeDnspodApi::SetFailure(const std::string& endpoint, const std::string& domain,
                               Failure failure) {
  std::lock_guard lock(mutex_);
  failures_[{endpoint, domain}] = failure;
}

void FakeDnspodApi::SetReplyGrid(std::chrono::milliseconds grid) {
  std::lock_guard lock(mutex_);
  grid_ = grid;
}

std::vector<FakeDnspodApi::Call> FakeDnspodApi::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t FakeDnspodApi::CallCount() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

std::vector<std::string> FakeDnspodApi::CallNames(std::size_t from) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (std::size_t i = from; i < calls_.size(); ++i) {
    names.push_back(calls_[i].endpoint + " " + FormField(calls_[i].form, "domain"));
  }
  return names;
}

FakeDnspodApi::Failure FakeDnspodApi::failureFor(const std::string& endpoint,
                                                 const std::string& domain) const {
  const auto it = failures_.find({endpoint, domain});
  return it == failures_.end() ? Failure::kNone : it->second;
}

ScriptedReply FakeDnspodApi::answer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string endpoint =
      request.target.starts_with("/") ? request.target.substr(1) : request.target;
  Form form = DecodeFormBody(request.body);
  calls_.push_back({endpoint, request.method, form});

  ScriptedReply reply;
  const std::string domain = FormField(form, "domain");
  const Failure failure = failureFor(endpoint, domain);
  if (request.method != "POST" ||
      (endpoint != "Record.List" && endpoint != "Record.Ddns" && endpoint != "Record.Modify")) {
    reply = html(404, "<html><body><h1>404 Not Found</h1></body></html>");
  } else if (const std::optional<std::string> refusal = table_.Refusal(form)) {
    reply = refusal->starts_with("<?xml") ? ScriptedReply::Text(200, *refusal) : json(*refusal);
  } else if (failure == Failure::kRefused) {
    reply = statusOnly("-15", kSecretMessage);
  } else if (failure == Failure::kServerError) {
    reply = html(502,
                 "<html><head><title>502 Bad Gateway</title></head><body>"
                 "<h1>502 Bad Gateway</h1></body></html>");
  } else if (failure == Failure::kBrokenReply) {
    reply = json(RecordListJson(domain, {}));
    reply.mode = ScriptedReply::Mode::kCloseEarly;
    reply.close_after = reply.body.size() / 2;
  } else {
    reply = json(table_.Answer(endpoint, form));
  }
  if (grid_.count() > 0) {
    const auto elapsed = std::chrono::steady_clock::now() - origin_;
    const auto next = (elapsed / grid_ + 1) * grid_;
    reply.delay = std::chrono::ceil<std::chrono::milliseconds>(next - elapsed);
  }
  return reply;
}

}  // namespace vantrel::testing
