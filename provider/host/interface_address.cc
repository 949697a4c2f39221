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

// Why `entry` is no address to publish, or empty when it is one.
std::string_view passedOverBecause(const KernelAddress& entry) {
  if (const std::string_view kind = NonGlobalIpv6Kind(entry.address); !kind.empty()) return kind;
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

}  // namespace

Result<IpAddress> ChooseInterfaceAddress(const std::vector<KernelAddress>& addresses,
                                         unsigned interface_index,
                                         const std::string& interface_name,
                                         const std::optional<IpAddress>& current) {
  const KernelAddress* best = nullptr;
  bool current_eligible = false;
  std::string found;
  std::size_t passed_over = 0;
  for (const KernelAddress& entry : addresses) {
    if (entry.interface_index != interface_index) continue;
    const std::string_view reason = passedOverBecause(entry);
    if (reason.empty()) {
      if (current && entry.address == *current) current_eligible = true;
      if (best == nullptr || better(entry, *best)) best = &entry;
      continue;
    }
    if (++passed_over <= kMaxListed) {
      found += (passed_over == 1 ? "; found " : ", ") + FormatIpAddress(entry.address) + " (" +
               std::string(reason) + ")";
    }
  }
  if (current_eligible) return {*current, Error()};
  if (best != nullptr) return {best->address, Error()};
  if (passed_over > kMaxListed) {
    found += " and " + std::to_string(passed_over - kMaxListed) + " more";
  }
  return {{}, Error::Fail("no global IPv6 address on " + interface_name + found)};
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
  const std::string unknown = "no interface named " + interface_name;
  // A name with a NUL byte would be cut short into another interface's name.
  if (interface_name.find('\0') != std::string::npos) return {{}, Error::Fail(unknown)};
  const unsigned index = ::if_nametoindex(interface_name.c_str());
  if (index == 0) {
    if (errno == ENODEV || errno == ENXIO || errno == EINVAL) return {{}, Error::Fail(unknown)};
    return {
        {},
        Error::Fail("interface " + interface_name + ": " + std::generic_category().message(errno))};
  }
  Result<std::vector<KernelAddress>> addresses = ReadKernelIpv6Addresses();
  if (!addresses.error.ok()) return {{}, std::move(addresses.error)};
  Result<IpAddress> chosen =
      ChooseInterfaceAddress(addresses.value, index, interface_name,
                             chosen_before != nullptr ? chosen_before->Get() : std::nullopt);
  if (!chosen.error.ok()) return {{}, std::move(chosen.error)};
  if (chosen_before != nullptr) chosen_before->Set(chosen.value);
  return {FormatIpAddress(chosen.value), Error()};
}

}  // namespace vantrel
