#include "provider/host/interface_address.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <system_error>

#include "provider/address/address_use.h"
#include "provider/host/kernel_addresses.h"

namespace vantrel {
namespace {

constexpr std::size_t kMaxListed = 8;
constexpr std::string_view kCarrierGradeNat = "carrier-grade NAT";

// Why an address of the family is no address to publish, or empty when it is one.
using KindRule = std::string_view (*)(const IpAddress&);

// Why `entry` is no address to publish, or empty when it is one.
std::string_view passedOverBecause(const KernelAddress& entry, KindRule kind_of) {
  if (const std::string_view kind = kind_of(entry.address); !kind.empty()) return kind;
  if (entry.scope != RT_SCOPE_UNIVERSE) return "not scope global";
  if ((entry.flags & IFA_F_DADFAILED) != 0) return "duplicate address";
  if ((entry.flags & IFA_F_TENTATIVE) != 0) return "tentative";
  if ((entry.flags & IFA_F_TEMPORARY) != 0) return "temporary";
  if ((entry.flags & IFA_F_DEPRECATED) != 0 || entry.preferred_lifetime == 0) return "deprecated";
  return {};
}

// True when `a` is a better choice than `b`.
bool better(const KernelAddress& a, const KernelAddress& b) {
  if (a.preferred_lifetime != b.preferred_lifetime) {
    return a.preferred_lifetime > b.preferred_lifetime;
  }
  return a.address < b.address;
}

// What a choice that found nothing usable saw.
struct PassedOver {
  std::string found;  // "; found A (kind), B (kind)" or empty
  bool carrier_grade_nat = false;
};

// The choice that ChooseInterfaceAddress describes, with `kind_of` as the family's rule; on
// failure `passed` says what the interface held instead.
std::optional<IpAddress> choose(const std::vector<KernelAddress>& addresses,
                                unsigned interface_index, const std::optional<IpAddress>& current,
                                KindRule kind_of, PassedOver& passed) {
  const KernelAddress* best = nullptr;
  bool current_eligible = false;
  std::size_t passed_over = 0;
  for (const KernelAddress& entry : addresses) {
    if (entry.interface_index != interface_index) continue;
    const std::string_view reason = passedOverBecause(entry, kind_of);
    if (reason.empty()) {
      if (current && entry.address == *current) current_eligible = true;
      if (best == nullptr || better(entry, *best)) best = &entry;
      continue;
    }
    if (reason == kCarrierGradeNat) passed.carrier_grade_nat = true;
    if (++passed_over <= kMaxListed) {
      passed.found += (passed_over == 1 ? "; found " : ", ") + FormatIpAddress(entry.address) +
                      " (" + std::string(reason) + ")";
    }
  }
  if (current_eligible) return *current;
  if (best != nullptr) return best->address;
  if (passed_over > kMaxListed) {
    passed.found += " and " + std::to_string(passed_over - kMaxListed) + " more";
  }
  return std::nullopt;
}

// The interface's index, or the error that InterfaceIpv6Address describes.
Result<unsigned> interfaceIndex(const std::string& interface_name) {
  const std::string unknown = "no interface named " + interface_name;
  // A name with a NUL byte would be cut short into another interface's name.
  if (interface_name.find('\0') != std::string::npos) return {0, Error::Fail(unknown)};
  const unsigned index = ::if_nametoindex(interface_name.c_str());
  if (index == 0) {
    if (errno == ENODEV || errno == ENXIO || errno == EINVAL) return {0, Error::Fail(unknown)};
    return {0, Error::Fail("interface " + interface_name + ": " +
                           std::generic_category().message(errno))};
  }
  return {index, Error()};
}

using Chooser = Result<IpAddress> (*)(const std::vector<KernelAddress>&, unsigned,
                                      const std::string&, const std::optional<IpAddress>&);

// The lookup that InterfaceIpv6Address describes, for `family` with its `chooser`.
Result<std::string> interfaceAddress(const std::string& interface_name, AddressFamily family,
                                     Chooser chooser, ChosenInterfaceAddress* chosen_before) {
  const Result<unsigned> index = interfaceIndex(interface_name);
  if (!index.error.ok()) return {{}, index.error};
  Result<std::vector<KernelAddress>> addresses = ReadKernelAddresses(family);
  if (!addresses.error.ok()) return {{}, std::move(addresses.error)};
  Result<IpAddress> chosen =
      chooser(addresses.value, index.value, interface_name,
              chosen_before != nullptr ? chosen_before->Get() : std::nullopt);
  if (!chosen.error.ok()) return {{}, std::move(chosen.error)};
  if (chosen_before != nullptr) chosen_before->Set(chosen.value);
  return {FormatIpAddress(chosen.value), Error()};
}

}  // namespace

Result<IpAddress> ChooseInterfaceAddress(const std::vector<KernelAddress>& addresses,
                                         unsigned interface_index,
                                         const std::string& interface_name,
                                         const std::optional<IpAddress>& current) {
  PassedOver passed;
  const std::optional<IpAddress> chosen =
      choose(addresses, interface_index, current, NonGlobalIpv6Kind, passed);
  if (chosen) return {*chosen, Error()};
  return {{}, Error::Fail("no global IPv6 address on " + interface_name + passed.found)};
}

Result<IpAddress> ChooseInterfaceIpv4Address(const std::vector<KernelAddress>& addresses,
                                             unsigned interface_index,
                                             const std::string& interface_name,
                                             const std::optional<IpAddress>& current) {
  PassedOver passed;
  const std::optional<IpAddress> chosen =
      choose(addresses, interface_index, current, NonPublicIpv4Kind, passed);
  if (chosen) return {*chosen, Error()};
  std::string text = "no public IPv4 address on " + interface_name + passed.found;
  if (!passed.found.empty()) text += ": an A record cannot reach this host";
  if (passed.carrier_grade_nat) text += "; use an AAAA record";
  return {{}, Error::Fail(std::move(text))};
}

std::optional<IpAddress> ChosenInterfaceAddress::Get() const {
  const std::lock_guard lock(mutex_);
  return address_;
}

void ChosenInterfaceAddress::Set(const IpAddress& address) {
  const std::lock_guard lock(mutex_);
  address_ = address;
}

Result<std::string> InterfaceIpv6Address(const std::string& interface_name,
                                         ChosenInterfaceAddress* chosen_before) {
  return interfaceAddress(interface_name, AddressFamily::kIpv6, ChooseInterfaceAddress,
                          chosen_before);
}

Result<std::string> InterfaceIpv4Address(const std::string& interface_name,
                                         ChosenInterfaceAddress* chosen_before) {
  return interfaceAddress(interface_name, AddressFamily::kIpv4, ChooseInterfaceIpv4Address,
                          chosen_before);
}

}  // namespace vantrel
