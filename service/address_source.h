// Where the address of one family (IPv4 for the A records, IPv6 for the AAAA records) comes
// from: a network interface of this host, read from the kernel; a list of echo services that the
// configuration names; or the compiled-in echo service. The configuration decides once; each run
// looks the address up anew.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "provider/host/interface_address.h"
#include "provider/http/http_exchange.h"
#include "support/error.h"

namespace vantrel {

// The most that the echo lookups of one run take together: as long as the compiled-in echo
// services of both families could take (10 seconds each), so that a run that asks lists still
// ends well inside its 30-second period. Shared equally by the families that ask a list or the
// compiled-in service.
inline constexpr std::chrono::seconds kEchoLookupsBudget{20};

// What a configuration chooses for one family (ChooseAddressSource).
struct AddressSourceChoice {
  RecordType family = RecordType::kA;
  // Set: the address of this interface (ipv4_interface, ipv6_interface).
  std::string interface_name;
  // Otherwise, set: these echo services, asked in order (ip_echo, ipv6_echo), within
  // `echo_budget`.
  std::vector<std::string> echo_list;
  std::chrono::milliseconds echo_budget{0};
  // Otherwise: the compiled-in echo service, asked as always.
  std::string echo_url;
};

// Whether a run looks up `family`'s address under `config` (UpdateDnspodDdnsRecord): IPv4 when
// there are A records or no AAAA records, IPv6 when there are AAAA records.
bool RunLooksUp(RecordType family, const Config& config);

// The source of `family`'s address under `config`, with `built_in_echo` as the compiled-in echo
// service. An echo list's budget is kEchoLookupsBudget, halved when the other family's records
// ask an echo service too.
AddressSourceChoice ChooseAddressSource(RecordType family, const Config& config,
                                        const std::string& built_in_echo);

// Where one family's address comes from; each run looks it up anew. Safe to use from several
// threads at once.
class AddressSource {
 public:
  virtual ~AddressSource() = default;
  // The address now, in canonical text: InterfaceIpv4Address or InterfaceIpv6Address, which
  // keep the address chosen before while it stays usable; AskEchoList; or GetPublicNetworkIp or
  // GetPublicNetworkIpv6. Their errors.
  virtual Result<std::string> LookUp() = 0;
};

// The source that `choice` names; the echo sources ask through `exchange`, which must outlive
// the source.
std::unique_ptr<AddressSource> MakeAddressSource(const AddressSourceChoice& choice,
                                                 HttpExchange& exchange);

// The source of `family`'s address from the interface `interface_name`.
std::unique_ptr<AddressSource> MakeInterfaceSource(RecordType family, std::string interface_name);

}  // namespace vantrel
