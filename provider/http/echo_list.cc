#include "provider/http/echo_list.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "provider/address/address_use.h"
#include "provider/address/ip_address.h"
#include "provider/http/exchange_failure.h"
#include "support/text.h"

namespace vantrel {
namespace {

using std::chrono::milliseconds;

// libcurl's code for an exchange that ran out of time.
constexpr char kTimedOutCode[] = "28";

bool isHttps(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = url[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  return true;
}

// The host (and port) of `url`, as people name a service; the URL itself when it has none.
std::string_view hostOf(std::string_view url) {
  const std::size_t start = url.find("://");
  if (start == std::string_view::npos) return url;
  const std::string_view rest = url.substr(start + 3);
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  return host.empty() ? url : host;
}

std::string wholeSeconds(milliseconds limit) {
  return std::to_string(std::max<long long>(1, (limit.count() + 999) / 1000)) + " s";
}

// Why `reply` gives no address for the list, or empty with `address` set.
std::string judgeReply(const std::string& reply, bool ipv6, std::string& address) {
  const std::optional<IpAddress> parsed = ParseIpAddress(TrimSpace(reply));
  if (!parsed || IsIpv4(*parsed) == ipv6) {
    return ipv6 ? "answered no IPv6 address" : "answered no IPv4 address";
  }
  const std::string_view kind = ipv6 ? NonGlobalIpv6Kind(*parsed) : NonPublicIpv4Kind(*parsed);
  if (!kind.empty()) {
    return "answered " + FormatIpAddress(*parsed) + ", which is " + std::string(kind);
  }
  address = FormatIpAddress(*parsed);
  return {};
}

}  // namespace

Result<std::string> AskEchoList(HttpExchange& exchange, const EchoList& list,
                                const SteadyNow& now) {
  const auto deadline = now() + list.budget;
  std::string reasons;
  for (const std::string& url : list.urls) {
    std::string reason;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - now());
    if (!isHttps(url)) {
      reason = "no HTTPS URL, not asked";
    } else if (left.count() <= 0) {
      reason = "not asked: the lookup's " + wholeSeconds(list.budget) + " were spent";
    } else {
      const milliseconds limit = std::min(left, HttpSettings().timeout);
      const Result<std::string> reply = exchange.GetWithin(url, limit, list.ipv6);
      if (!reply.error.ok()) {
        reason = reply.error.IsNoAnswer() && reply.error.Code() == kTimedOutCode
                     ? "timed out after " + wholeSeconds(limit)
                     : DescribeExchangeFailure(reply.error);
      } else {
        std::string address;
        reason = judgeReply(reply.value, list.ipv6, address);
        if (reason.empty()) return {address, Error()};
      }
    }
    reasons += (reasons.empty() ? "" : "; ") + std::string(hostOf(url)) + ": " + reason;
  }
  return {{}, Error::Fail("no echo service gave a public address: " + reasons)};
}

}  // namespace vantrel
