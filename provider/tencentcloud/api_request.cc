#include "provider/tencentcloud/api_request.h"

#include "provider/tencentcloud/json_text.h"
#include "provider/tencentcloud/tc3_signature.h"

namespace vantrel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

// True for "host" or "host:port" with host a name, an IPv4 address or "[IPv6]", port 1..65535.
bool isAuthority(std::string_view authority) {
  std::size_t host_end = 0;
  if (!authority.empty() && authority.front() == '[') {
    host_end = authority.find(']');
    if (host_end == std::string_view::npos || host_end == 1) return false;
    for (const char c : authority.substr(1, host_end - 1)) {
      if (!isHex(c) && c != ':' && c != '.') return false;
    }
    ++host_end;
  } else {
    while (host_end < authority.size() && isNameChar(authority[host_end])) ++host_end;
    if (host_end == 0) return false;
  }
  const std::string_view rest = authority.substr(host_end);
  if (rest.empty()) return true;
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
  unsigned port = 0;
  for (const char c : rest.substr(1)) {
    if (!isDigit(c)) return false;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  return port >= 1 && port <= 65535;
}

// Decimal digits without a leading zero: a whole number as JSON writes it.
bool isDecimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A JSON object written member by member.
class JsonObject {
 public:
  void Text(std::string_view key, std::string_view value) {
    next(key);
    AppendJsonString(text_, value);
  }
  // REQUIRES: `digits` is a JSON number.
  void Number(std::string_view key, std::string_view digits) {
    next(key);
    text_ += digits;
  }
  std::string Close() && {
    text_ += '}';
    return std::move(text_);
  }

 private:
  void next(std::string_view key) {
    text_ += text_.size() == 1 ? "" : ",";
    AppendJsonString(text_, key);
    text_ += ':';
  }

  std::string text_ = "{";
};

}  // namespace

Result<ApiEndpoint> ParseApiEndpoint(std::string_view origin) {
  std::string_view rest = origin;
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (rest.substr(0, scheme.size()) == scheme) {
      rest.remove_prefix(scheme.size());
      break;
    }
  }
  if (rest.size() == origin.size()) {
    return {.error = Error::Fail("the API origin does not start with https:// or http://")};
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (!isAuthority(rest)) {
    return {.error = Error::Fail("the API origin is not a scheme, a host and a port alone")};
  }
  const std::string_view trimmed = origin.substr(0, origin.size() - (origin.back() == '/'));
  return {.value = {.origin = std::string(trimmed), .host = std::string(rest)}, .error = {}};
}

Result<ApiRequest> BuildApiRequest(const ApiEndpoint& endpoint, const ApiKey& key,
                                   std::string_view action, std::string body,
                                   std::int64_t timestamp) {
  const Tc3Request signed_part{.host = endpoint.host,
                               .service = kDnspodService,
                               .action = action,
                               .payload = body,
                               .timestamp = timestamp};
  Result<std::string> authorization = Tc3Authorization(key.secret_id, key.secret_key, signed_part);
  if (!authorization.error.ok()) return {.error = std::move(authorization.error)};
  ApiRequest request{.url = endpoint.origin + "/", .body = std::move(body), .headers = {}};
  request.headers = {
      {"X-TC-Action", std::string(action)},
      {"X-TC-Version", std::string(kDnspodApiVersion)},
      {"X-TC-Timestamp", std::to_string(timestamp)},
      {"Content-Type", std::string(kJsonContentType)},
      {"Authorization", std::move(authorization.value)},
  };
  return {.value = std::move(request), .error = {}};
}

Result<ApiRequest> BuildDescribeRecordList(const ApiEndpoint& endpoint, const ApiKey& key,
                                           std::int64_t timestamp, std::string_view domain,
                                           std::string_view subdomain,
                                           std::string_view record_type) {
  JsonObject body;
  body.Text("Domain", domain);
  body.Text("Subdomain", subdomain);
  body.Text("RecordType", record_type);
  return BuildApiRequest(endpoint, key, kDescribeRecordList, std::move(body).Close(), timestamp);
}

Result<ApiRequest> BuildModifyDynamicDns(const ApiEndpoint& endpoint, const ApiKey& key,
                                         std::int64_t timestamp, const DynamicDnsChange& change) {
  if (!isDecimal(change.record_id)) {
    return {.error = Error::Fail("the record id is not a whole number")};
  }
  JsonObject body;
  body.Text("Domain", change.domain);
  body.Text("SubDomain", change.sub_domain);
  body.Number("RecordId", change.record_id);
  body.Text("RecordLine", change.record_line);
  if (!change.record_line_id.empty()) body.Text("RecordLineId", change.record_line_id);
  body.Text("Value", change.value);
  if (isDecimal(change.ttl)) body.Number("Ttl", change.ttl);
  return BuildApiRequest(endpoint, key, kModifyDynamicDns, std::move(body).Close(), timestamp);
}

}  // namespace vantrel
