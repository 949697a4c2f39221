#include "service/address_source.h"

#include "provider/http/public_ip.h"

namespace vantrel {

AddressSource ChooseAddressSource(RecordType family, const Config& config,
                                  const std::string& built_in_echo) {
  AddressSource source{.family = family, .interface_name = {}, .echo_url = {}};
  source.interface_name = family == RecordType::kA ? config.Ipv4Interface : config.Ipv6Interface;
  if (source.interface_name.empty()) source.echo_url = built_in_echo;
  return source;
}

Result<std::string> LookUpAddress(const AddressSource& source, HttpExchange& exchange,
                                  ChosenInterfaceAddress& chosen_before) {
  const bool ipv4 = source.family == RecordType::kA;
  if (!source.interface_name.empty()) {
    return ipv4 ? InterfaceIpv4Address(source.interface_name, &chosen_before)
                : InterfaceIpv6Address(source.interface_name, &chosen_before);
  }
  return ipv4 ? GetPublicNetworkIp(exchange, source.echo_url)
              : GetPublicNetworkIpv6(exchange, source.echo_url);
}

}  // namespace vantrel
