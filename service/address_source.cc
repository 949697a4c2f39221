#include "service/address_source.h"

#include "provider/http/echo_list.h"
#include "provider/http/public_ip.h"

namespace vantrel {
namespace {

const std::string& interfaceOf(RecordType family, const Config& config) {
  return family == RecordType::kA ? config.Ipv4Interface : config.Ipv6Interface;
}

}  // namespace

bool RunLooksUp(RecordType family, const Config& config) {
  const bool with_aaaa = config.HasRecords(RecordType::kAAAA);
  return family == RecordType::kAAAA ? with_aaaa : !with_aaaa || config.HasRecords(RecordType::kA);
}

AddressSource ChooseAddressSource(RecordType family, const Config& config,
                                  const std::string& built_in_echo) {
  AddressSource source;
  source.family = family;
  source.interface_name = interfaceOf(family, config);
  if (!source.interface_name.empty()) return source;
  source.echo_list = family == RecordType::kA ? config.IpEcho : config.Ipv6Echo;
  if (source.echo_list.empty()) {
    source.echo_url = built_in_echo;
    return source;
  }
  const RecordType other = family == RecordType::kA ? RecordType::kAAAA : RecordType::kA;
  const bool other_asks_echo = RunLooksUp(other, config) && interfaceOf(other, config).empty();
  source.echo_budget = other_asks_echo ? kEchoLookupsBudget / 2 : kEchoLookupsBudget;
  return source;
}

Result<std::string> LookUpAddress(const AddressSource& source, HttpExchange& exchange,
                                  ChosenInterfaceAddress& chosen_before) {
  const bool ipv4 = source.family == RecordType::kA;
  if (!source.interface_name.empty()) {
    return ipv4 ? InterfaceIpv4Address(source.interface_name, &chosen_before)
                : InterfaceIpv6Address(source.interface_name, &chosen_before);
  }
  if (!source.echo_list.empty()) {
    return AskEchoList(exchange,
                       {.urls = source.echo_list, .ipv6 = !ipv4, .budget = source.echo_budget});
  }
  return ipv4 ? GetPublicNetworkIp(exchange, source.echo_url)
              : GetPublicNetworkIpv6(exchange, source.echo_url);
}

}  // namespace vantrel
