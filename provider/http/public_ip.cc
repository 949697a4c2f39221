#include "provider/http/public_ip.h"

#include <optional>

#include "build_config.h"
#include "provider/http/ip_address.h"
#include "support/text.h"

namespace vantrel {

const std::string& PublicIpEchoUrl() {
  static const std::string url = build::kPublicIpEchoUrl;
  return url;
}

Result<std::string> GetPublicNetworkIp(HttpExchange& exchange, const std::string& url) {
  Result<std::string> reply = exchange.Get(url);
  if (!reply.error.ok()) return {{}, reply.error};
  const std::optional<IpAddress> address = ParseIpAddress(TrimSpace(reply.value));
  if (!address) return {{}, Error::Fail("ip not found")};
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
  return {FormatIpAddress(*address), Error()};
}

}  // namespace vantrel
