#include "provider/http/public_ip.h"

#include <optional>
#include <string>
#include <string_view>

#include "provider/address/address_use.h"
#include "provider/address/ip_address.h"
#include "provider/http/build_config.h"
#include "support/text.h"

namespace vantrel {
namespace {

Error unusable(const IpAddress& address, std::string_view kind) {
  return Error::Fail("the echo service answered " + FormatIpAddress(address) + ", which is " +
                     std::string(kind));
}

}  // namespace

const std::string& PublicIpEchoUrl() {
  static const std::string url = build::kPublicIpEchoUrl;
  return url;
}

Result<std::string> GetPublicNetworkIp(HttpExchange& exchange, const std::string& url) {
  Result<std::string> reply = exchange.Get(url);
  if (!reply.error.ok()) return {{}, reply.error};
  const std::optional<IpAddress> address = ParseIpAddress(TrimSpace(reply.value));
  if (!address) return {{}, Error::Fail("ip not found")};
  // An IPv6 answer goes on as it is: the record API refuses it, with its own reason.
  if (IsIpv4(*address)) {
    if (const std::string_view kind = UnusableIpv4Kind(*address); !kind.empty()) {
      return {{}, unusable(*address, kind)};
    }
  }
  return {FormatIpAddress(*address), Error()};
}

const std::string& PublicIpv6EchoUrl() {
  static const std::string url = build::kPublicIpv6EchoUrl;
  return url;
}

Result<std::string> GetPublicNetworkIpv6(HttpExchange& exchange, const std::string& url) {
  Result<std::string> reply = exchange.GetOverIpv6(url);
  if (!reply.error.ok()) return {{}, reply.error};
  const std::optional<IpAddress> address = ParseIpAddress(TrimSpace(reply.value));
  if (!address || IsIpv4(*address)) return {{}, Error::Fail("IPv6 address not found")};
  if (const std::string_view kind = NonGlobalIpv6Kind(*address); !kind.empty()) {
    return {{}, unusable(*address, kind)};
  }
  return {FormatIpAddress(*address), Error()};
}

}  // namespace vantrel
