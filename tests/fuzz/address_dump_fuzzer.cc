// The reader of the kernel's address dump on arbitrary bytes. It never reads past the buffer
// and fails only with "netlink: " errors that leave nothing behind. What it reads is what the
// bytes say: the entries written out again the way the kernel writes them read back the same,
// and a dump that has not ended ends where an NLMSG_DONE is put after it, with nothing else
// changed. The choice of an interface's address among what it read does not depend on the
// kernel's order, and is an address of that interface.
#include <linux/netlink.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "provider/address/address_use.h"
#include "provider/address/ip_address.h"
#include "provider/host/address_dump.h"
#include "provider/host/interface_address.h"
#include "tests/fuzz/fuzz_report.h"
#include "tests/testing/netlink_messages.h"

namespace vantrel {
namespace {

using testing::NetlinkBytes;

constexpr std::uint32_t kSequence = 1;
constexpr std::size_t kMaxInterfacesChecked = 4;

[[noreturn]] void fail(std::span<const std::uint8_t> input, const std::string& what) {
  fuzz::Fail("address_dump_fuzzer",
             std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), what);
}

std::string describe(const KernelAddress& entry) {
  return "{index=" + std::to_string(entry.interface_index) + " " + FormatIpAddress(entry.address) +
         " scope=" + std::to_string(entry.scope) + " flags=" + std::to_string(entry.flags) +
         " preferred=" + std::to_string(entry.preferred_lifetime) +
         " valid=" + std::to_string(entry.valid_lifetime) + "}";
}

std::string describe(const Result<AddressDumpPart>& part) {
  if (!part.error.ok()) return "failure: " + part.error.Message();
  std::string out = std::string("{done=") + (part.value.done ? "yes" : "no") +
                    " interrupted=" + (part.value.interrupted ? "yes" : "no") + " [";
  for (const KernelAddress& entry : part.value.addresses) out += "\n  " + describe(entry);
  return out + "]}";
}

Result<AddressDumpPart> readDump(const NetlinkBytes& bytes) {
  return ParseAddressDump(std::span<const std::uint8_t>(bytes.data(), bytes.size()), kSequence);
}

// `part` written out as the kernel would: an interruption as the flag on a message of its own
// ahead of the addresses, the end as NLMSG_DONE.
NetlinkBytes written(const AddressDumpPart& part) {
  NetlinkBytes bytes;
  if (part.interrupted) {
    bytes = testing::Message(NLMSG_NOOP, {}, kSequence, NLM_F_MULTI | NLM_F_DUMP_INTR);
  }
  for (const KernelAddress& entry : part.addresses) {
    const NetlinkBytes message = testing::AddressMessage(entry, kSequence);
    bytes.insert(bytes.end(), message.begin(), message.end());
  }
  if (part.done) {
    const NetlinkBytes done = testing::DoneMessage(kSequence);
    bytes.insert(bytes.end(), done.begin(), done.end());
  }
  return bytes;
}

void checkChoice(std::span<const std::uint8_t> input, const std::vector<KernelAddress>& addresses) {
  std::set<unsigned> indexes;
  for (const KernelAddress& entry : addresses) {
    if (indexes.size() == kMaxInterfacesChecked) break;
    indexes.insert(entry.interface_index);
  }
  const std::vector<KernelAddress> backwards(addresses.rbegin(), addresses.rend());
  for (const unsigned index : indexes) {
    const Result<IpAddress> chosen = ChooseInterfaceAddress(addresses, index, "if");
    const Result<IpAddress> chosen_backwards = ChooseInterfaceAddress(backwards, index, "if");
    if (chosen.error.ok() != chosen_backwards.error.ok() ||
        (chosen.error.ok() && chosen.value != chosen_backwards.value)) {
      fail(input,
           "on interface " + std::to_string(index) + " the choice depends on the order: " +
               (chosen.error.ok() ? FormatIpAddress(chosen.value) : "none") + " and " +
               (chosen_backwards.error.ok() ? FormatIpAddress(chosen_backwards.value) : "none"));
    }
    if (!chosen.error.ok()) continue;
    const bool listed = std::any_of(addresses.begin(), addresses.end(), [&](const auto& entry) {
      return entry.interface_index == index && entry.address == chosen.value;
    });
    if (!listed) {
      fail(input, "chose " + FormatIpAddress(chosen.value) + ", no address of interface " +
                      std::to_string(index));
    }
    if (!NonGlobalIpv6Kind(chosen.value).empty()) {
      fail(input, "chose " + FormatIpAddress(chosen.value) + ", which is " +
                      std::string(NonGlobalIpv6Kind(chosen.value)));
    }
    // The next lookup of the same addresses keeps what this one chose.
    const Result<IpAddress> again = ChooseInterfaceAddress(backwards, index, "if", chosen.value);
    if (!again.error.ok() || again.value != chosen.value) {
      fail(input, "chose " + FormatIpAddress(chosen.value) + ", then " +
                      (again.error.ok() ? FormatIpAddress(again.value) : "none") +
                      " with it as the current address");
    }
  }
}

// The same bytes read as an IPv4 dump: the same failures, IPv4 addresses only, and a choice
// among them that is public.
void checkIpv4(std::span<const std::uint8_t> input) {
  const Result<AddressDumpPart> part = ParseAddressDump(input, kSequence, AddressFamily::kIpv4);
  if (!part.error.ok()) {
    if (part.error.Message().rfind("netlink: ", 0) != 0 || !(part.value == AddressDumpPart{})) {
      fail(input, "as IPv4, failed with " + describe(part));
    }
    return;
  }
  std::size_t chosen_for = 0;
  for (const KernelAddress& entry : part.value.addresses) {
    if (!IsIpv4(entry.address)) fail(input, "as IPv4, read " + describe(entry));
    if (++chosen_for > kMaxInterfacesChecked) continue;
    const Result<IpAddress> chosen =
        ChooseInterfaceIpv4Address(part.value.addresses, entry.interface_index, "if");
    if (chosen.error.ok() && !NonPublicIpv4Kind(chosen.value).empty()) {
      fail(input, "as IPv4, chose " + FormatIpAddress(chosen.value));
    }
  }
}

void check(std::span<const std::uint8_t> input) {
  checkIpv4(input);
  const NetlinkBytes bytes(input.begin(), input.end());
  const Result<AddressDumpPart> part = readDump(bytes);
  if (!part.error.ok()) {
    if (part.error.Message().rfind("netlink: ", 0) != 0 || !(part.value == AddressDumpPart{})) {
      fail(input, "failed with " + describe(part));
    }
    return;
  }

  const Result<AddressDumpPart> again = readDump(written(part.value));
  if (!again.error.ok() || !(again.value == part.value)) {
    fail(input, "read as " + describe(part) + "\nwritten out and read again: " + describe(again));
  }

  // Only after a buffer that ends on the alignment does the next message start right after it.
  if (!part.value.done && bytes.size() % NLMSG_ALIGNTO == 0) {
    const NetlinkBytes ended = testing::Joined({bytes, testing::DoneMessage(kSequence)});
    AddressDumpPart want = part.value;
    want.done = true;
    const Result<AddressDumpPart> with_end = readDump(ended);
    if (!with_end.error.ok() || !(with_end.value == want)) {
      fail(input,
           "read as " + describe(part) + "\nwith NLMSG_DONE after it: " + describe(with_end));
    }
  }

  checkChoice(input, part.value.addresses);
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::check(std::span<const std::uint8_t>(data, size));
  return 0;
}
