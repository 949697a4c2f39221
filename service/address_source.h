// Where the address of one family (IPv4 for the A records, IPv6 for the AAAA records) comes
// from: a network interface of this host, read from the kernel, or the compiled-in echo service.
// The configuration decides once; each run looks the address up anew.
#pragma once

#include <string>

#include "config/config.h"
#include "provider/host/interface_address.h"
#include "provider/http/http_exchange.h"
#include "support/error.h"

namespace vantrel {

struct AddressSource {
  RecordType family = RecordType::kA;
  // Set: the address of this interface (ipv4_interface, ipv6_interface).
  std::string interface_name;
  // Otherwise: the echo service asked.
  std::string echo_url;
};

// The source of `family`'s address under `config`, with `built_in_echo` as the echo service.
AddressSource ChooseAddressSource(RecordType family, const Config& config,
                                  const std::string& built_in_echo);

// The address of `source` now, in canonical text: InterfaceIpv4Address or InterfaceIpv6Address
// with `chosen_before`, or GetPublicNetworkIp or GetPublicNetworkIpv6 through `exchange`; their
// errors.
Result<std::string> LookUpAddress(const AddressSource& source, HttpExchange& exchange,
                                  ChosenInterfaceAddress& chosen_before);

}  // namespace vantrel
