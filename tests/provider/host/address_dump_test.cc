#include "provider/host/address_dump.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "provider/address/ip_address.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/netlink_messages.h"

namespace vantrel {
namespace {

using testing::AddressHeader;
using testing::AddressMessage;
using testing::Attribute;
using testing::BytesOf;
using testing::CacheInfo;
using testing::DoneMessage;
using ::testing::ElementsAre;
using testing::ErrorMessage;
using testing::FailsWith;
using ::testing::HasSubstr;
using testing::IsOk;
using testing::Joined;
using testing::Message;
using testing::NetlinkBytes;

constexpr std::uint32_t kSequence = 7;

IpAddress address(const std::string& text) { return ParseIpAddress(text).value(); }

KernelAddress entry(const std::string& text, unsigned index, std::uint32_t flags,
                    std::uint32_t preferred, std::uint32_t valid,
                    std::uint8_t scope = RT_SCOPE_UNIVERSE) {
  KernelAddress e;
  e.interface_index = index;
  e.address = address(text);
  e.scope = scope;
  e.flags = flags;
  e.preferred_lifetime = preferred;
  e.valid_lifetime = valid;
  return e;
}

NetlinkBytes addressBytes(const std::string& text) { return BytesOf(address(text)); }

// An address message of eth0 made of `attributes` after the header (flags 0x80, scope global).
NetlinkBytes addressMessageOf(std::initializer_list<NetlinkBytes> attributes) {
  NetlinkBytes payload = AddressHeader(2, RT_SCOPE_UNIVERSE, IFA_F_PERMANENT);
  const NetlinkBytes joined = Joined(attributes);
  payload.insert(payload.end(), joined.begin(), joined.end());
  return Message(RTM_NEWADDR, payload, kSequence);
}

// Parses a copy of `bytes` that has exactly their size, so that AddressSanitizer sees any read
// past the end.
Result<AddressDumpPart> readDump(const NetlinkBytes& bytes) {
  const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return ParseAddressDump(std::span<const std::uint8_t>(copy.get(), bytes.size()), kSequence);
}

TEST(AddressDumpTest, ReadsEveryAddressOfADatagramUpToTheEnd) {
  const KernelAddress global =
      entry("2001:db8::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime);
  const KernelAddress slaac = entry("2001:db8::abcd", 2, IFA_F_MANAGETEMPADDR, 3600, 86400);
  const KernelAddress temporary = entry("2001:db8::7e", 2, IFA_F_TEMPORARY, 600, 7200);
  const KernelAddress link =
      entry("fe80::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime, RT_SCOPE_LINK);
  const KernelAddress loopback =
      entry("::1", 1, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime, RT_SCOPE_HOST);
  const NetlinkBytes bytes = Joined({
      AddressMessage(loopback, kSequence),
      // An IPv4 address, which an AF_INET6 dump does not hold, is skipped.
      Message(RTM_NEWADDR,
              Joined({AddressHeader(1, RT_SCOPE_HOST, IFA_F_PERMANENT, AF_INET, 8),
                      Attribute(IFA_ADDRESS, {127, 0, 0, 1})}),
              kSequence),
      AddressMessage(global, kSequence),
      Message(NLMSG_NOOP, {}, kSequence),
      // A message of another request is not part of this dump.
      AddressMessage(entry("2001:db8::99", 2, 0, 1, 1), kSequence + 1),
      AddressMessage(slaac, kSequence),
      AddressMessage(temporary, kSequence),
      AddressMessage(link, kSequence),
      DoneMessage(kSequence),
  });
  const Result<AddressDumpPart> part = readDump(bytes);
  ASSERT_THAT(part.error, IsOk());
  EXPECT_THAT(part.value.addresses, ElementsAre(loopback, global, slaac, temporary, link));
  EXPECT_TRUE(part.value.done);
  EXPECT_FALSE(part.value.interrupted);
}

// An IPv4 dump: its addresses held IPv4-mapped, the local end of a link with a peer, and the
// IPv6 messages skipped as the IPv6 dump skips IPv4 ones.
TEST(AddressDumpTest, ReadsAnIpv4DumpWithItsOwnAddressSize) {
  const auto ipv4Message = [](unsigned index, std::initializer_list<NetlinkBytes> attributes) {
    NetlinkBytes payload = AddressHeader(index, RT_SCOPE_UNIVERSE, IFA_F_PERMANENT, AF_INET, 32);
    const NetlinkBytes joined = Joined(attributes);
    payload.insert(payload.end(), joined.begin(), joined.end());
    return Message(RTM_NEWADDR, payload, kSequence);
  };
  const KernelAddress ipv6 =
      entry("2001:db8::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime);
  const NetlinkBytes bytes = Joined({
      ipv4Message(2, {Attribute(IFA_ADDRESS, {203, 0, 113, 7})}),
      AddressMessage(ipv6, kSequence),
      // A PPP link: IFA_LOCAL is this end, IFA_ADDRESS the peer.
      ipv4Message(5, {Attribute(IFA_ADDRESS, {10, 0, 0, 1}), Attribute(IFA_LOCAL, {100, 64, 3, 4}),
                      Attribute(IFA_CACHEINFO, CacheInfo(600, 900))}),
      DoneMessage(kSequence),
  });
  const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  const Result<AddressDumpPart> part = ParseAddressDump(
      std::span<const std::uint8_t>(copy.get(), bytes.size()), kSequence, AddressFamily::kIpv4);
  ASSERT_THAT(part.error, IsOk());
  EXPECT_THAT(part.value.addresses, ElementsAre(entry("203.0.113.7", 2, IFA_F_PERMANENT,
                                                      kForeverLifetime, kForeverLifetime),
                                                entry("100.64.3.4", 5, IFA_F_PERMANENT, 600, 900)));
  EXPECT_TRUE(part.value.done);

  // Each family's attributes have their own size: 16 bytes are no IPv4 address, 4 no IPv6 one.
  const NetlinkBytes wide = ipv4Message(2, {Attribute(IFA_ADDRESS, addressBytes("2001:db8::1"))});
  EXPECT_THAT(ParseAddressDump(wide, kSequence, AddressFamily::kIpv4).error,
              FailsWith("netlink: address attribute of 16 bytes"));
  const NetlinkBytes narrow = addressMessageOf({Attribute(IFA_ADDRESS, {192, 0, 2, 1})});
  EXPECT_THAT(readDump(narrow).error, FailsWith("netlink: address attribute of 4 bytes"));
}

TEST(AddressDumpTest, ReadsTheAttributesOfOneMessage) {
  struct Case {
    std::string name;
    NetlinkBytes message;
    KernelAddress want;
  };
  const NetlinkBytes cache = Attribute(IFA_CACHEINFO, CacheInfo(1800, 3600));
  const NetlinkBytes longer_cache =
      Attribute(IFA_CACHEINFO, Joined({CacheInfo(5, 6), {1, 2, 3, 4}}));
  const Case cases[] = {
      {"the header's flags without IFA_FLAGS",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")), cache}),
       entry("2001:db8::1", 2, IFA_F_PERMANENT, 1800, 3600)},
      {"IFA_FLAGS in place of the header's flags",
       addressMessageOf(
           {Attribute(IFA_FLAGS, BytesOf<std::uint32_t>(IFA_F_TEMPORARY | IFA_F_STABLE_PRIVACY)),
            Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")), cache}),
       entry("2001:db8::1", 2, IFA_F_TEMPORARY | IFA_F_STABLE_PRIVACY, 1800, 3600)},
      {"without IFA_CACHEINFO the address lives forever",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1"))}),
       entry("2001:db8::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime)},
      {"a longer IFA_CACHEINFO of a later kernel",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")), longer_cache}),
       entry("2001:db8::1", 2, IFA_F_PERMANENT, 5, 6)},
      {"IFA_LOCAL is the address and IFA_ADDRESS the peer's",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::2")),
                         Attribute(IFA_LOCAL, addressBytes("2001:db8::1"))}),
       entry("2001:db8::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime)},
      {"IFA_LOCAL alone", addressMessageOf({Attribute(IFA_LOCAL, addressBytes("2001:db8::1"))}),
       entry("2001:db8::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime)},
      {"unknown and padded attributes are skipped",
       addressMessageOf({Attribute(IFA_LABEL, {'l', 'o', 0}), Attribute(200, {}),
                         Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")),
                         Attribute(IFA_RT_PRIORITY, BytesOf<std::uint32_t>(256))}),
       entry("2001:db8::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<AddressDumpPart> part = readDump(c.message);
    ASSERT_THAT(part.error, IsOk());
    EXPECT_THAT(part.value.addresses, ElementsAre(c.want));
    EXPECT_FALSE(part.value.done);
  }
}

TEST(AddressDumpTest, AcceptsALastAttributeOrMessageWithoutItsPadding) {
  // A label of 3 bytes, last in its message, whose length leaves out the attribute's padding,
  // and the buffer ends there without the message's padding either.
  NetlinkBytes bytes = addressMessageOf(
      {Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")), Attribute(IFA_LABEL, {'l', 'o', 0})});
  bytes.pop_back();
  nlmsghdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.nlmsg_len = static_cast<std::uint32_t>(bytes.size());
  std::memcpy(bytes.data(), &header, sizeof header);

  const Result<AddressDumpPart> part = readDump(bytes);
  ASSERT_THAT(part.error, IsOk());
  EXPECT_THAT(part.value.addresses, ElementsAre(entry("2001:db8::1", 2, IFA_F_PERMANENT,
                                                      kForeverLifetime, kForeverLifetime)));
}

TEST(AddressDumpTest, TellsWhereTheDumpEnds) {
  const KernelAddress one = entry("2001:db8::1", 2, 0, 10, 20);
  struct Case {
    std::string name;
    NetlinkBytes bytes;
    bool done;
    bool interrupted;
    std::size_t addresses;
  };
  const NetlinkBytes empty_done = Message(NLMSG_DONE, {}, kSequence);
  const Case cases[] = {
      {"a datagram in the middle of the dump", AddressMessage(one, kSequence), false, false, 1},
      {"an empty datagram", {}, false, false, 0},
      {"NLMSG_DONE", Joined({AddressMessage(one, kSequence), DoneMessage(kSequence)}), true, false,
       1},
      {"NLMSG_DONE of an older kernel, without its code", empty_done, true, false, 0},
      {"nothing after NLMSG_DONE is read",
       Joined({DoneMessage(kSequence), AddressMessage(one, kSequence), {1, 2, 3}}), true, false, 0},
      {"NLMSG_DONE of another request does not end this one",
       Joined({DoneMessage(kSequence - 1), AddressMessage(one, kSequence)}), false, false, 1},
      {"an acknowledgement ends it", ErrorMessage(kSequence, 0), true, false, 0},
      {"a dump interrupted by a change",
       Joined(
           {AddressMessage(one, kSequence, NLM_F_MULTI | NLM_F_DUMP_INTR), DoneMessage(kSequence)}),
       true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<AddressDumpPart> part = readDump(c.bytes);
    ASSERT_THAT(part.error, IsOk());
    EXPECT_EQ(part.value.done, c.done);
    EXPECT_EQ(part.value.interrupted, c.interrupted);
    EXPECT_EQ(part.value.addresses.size(), c.addresses);
  }
}

TEST(AddressDumpTest, FailsOnTheKernelsErrorCodes) {
  EXPECT_THAT(readDump(ErrorMessage(kSequence, -EPERM)).error,
              FailsWith("netlink: Operation not permitted"));
  EXPECT_THAT(readDump(Joined({AddressMessage(entry("2001:db8::1", 2, 0, 1, 1), kSequence),
                               DoneMessage(kSequence, -EINTR)}))
                  .error,
              FailsWith("netlink: Interrupted system call"));
  // The most negative int has no positive counterpart.
  EXPECT_THAT(readDump(ErrorMessage(kSequence, std::numeric_limits<int>::min())).error,
              FailsWith(HasSubstr("netlink: ")));
  EXPECT_THAT(readDump(ErrorMessage(kSequence, 5)).error,
              FailsWith("netlink: error message with code 5"));
  // An error of another request is none of this dump's business.
  EXPECT_THAT(readDump(ErrorMessage(kSequence + 1, -EPERM)).error, IsOk());
}

TEST(AddressDumpTest, RefusesMalformedBytes) {
  const NetlinkBytes good = addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1"))});
  // `good` with the message length set to `length`.
  const auto withLength = [&](std::uint32_t length) {
    NetlinkBytes bytes = good;
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
  };
  struct Case {
    std::string name;
    NetlinkBytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {"a message length shorter than the header", withLength(15),
       "netlink: message length 15 with 44 bytes left"},
      {"a message length of 0", withLength(0), "netlink: message length 0 with 44 bytes left"},
      {"a message length past the buffer", withLength(45),
       "netlink: message length 45 with 44 bytes left"},
      {"a huge message length", withLength(0xFFFFFFFF),
       "netlink: message length 4294967295 with 44 bytes left"},
      {"bytes too few for a header after a message", Joined({good, {0, 0, 0, 0}}),
       "netlink: 4 stray bytes after the last message"},
      {"a lone partial header", {16, 0, 0}, "netlink: 3 stray bytes after the last message"},
      {"an address message shorter than its fixed part",
       Message(RTM_NEWADDR, {AF_INET6, 64, 0, 0}, kSequence),
       "netlink: address message of 4 bytes"},
      {"an attribute length shorter than its header", addressMessageOf({{3, 0, IFA_ADDRESS, 0}}),
       "netlink: attribute length 3 with 4 bytes left"},
      {"an attribute length past its message",
       addressMessageOf({{24, 0, IFA_ADDRESS, 0}, addressBytes("2001:db8::1")}),
       "netlink: attribute length 24 with 20 bytes left"},
      {"bytes too few for an attribute header",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")), {0, 0}}),
       "netlink: 2 stray bytes after the attributes"},
      {"an IPv4-sized address", addressMessageOf({Attribute(IFA_ADDRESS, {192, 0, 2, 1})}),
       "netlink: address attribute of 4 bytes"},
      {"a local address one byte long",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")),
                         Attribute(IFA_LOCAL, Joined({addressBytes("2001:db8::1"), {0}}))}),
       "netlink: address attribute of 17 bytes"},
      {"a short IFA_FLAGS",
       addressMessageOf(
           {Attribute(IFA_FLAGS, {1, 0}), Attribute(IFA_ADDRESS, addressBytes("2001:db8::1"))}),
       "netlink: flags attribute of 2 bytes"},
      {"a short IFA_CACHEINFO",
       addressMessageOf({Attribute(IFA_ADDRESS, addressBytes("2001:db8::1")),
                         Attribute(IFA_CACHEINFO, BytesOf<std::uint64_t>(1))}),
       "netlink: cache information attribute of 8 bytes"},
      {"no address", addressMessageOf({Attribute(IFA_CACHEINFO, CacheInfo(1, 2))}),
       "netlink: address message without an address"},
      {"an error message without its code", Message(NLMSG_ERROR, {0xFF, 0xFF}, kSequence),
       "netlink: error message of 2 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<AddressDumpPart> part = readDump(c.bytes);
    EXPECT_THAT(part.error, FailsWith(c.error));
    EXPECT_EQ(part.value, AddressDumpPart{});
  }
}

// A dump cut anywhere: where the cut falls between messages the part before it is read, and
// anywhere else the cut is an error, never a read past the end.
TEST(AddressDumpTest, ReadsADumpCutAnywhereOnlyUpToMessageBoundaries) {
  const std::vector<NetlinkBytes> messages = {
      AddressMessage(entry("2001:db8::1", 2, IFA_F_PERMANENT, 100, 200), kSequence),
      AddressMessage(
          entry("fe80::1", 2, IFA_F_PERMANENT, kForeverLifetime, kForeverLifetime, RT_SCOPE_LINK),
          kSequence),
      DoneMessage(kSequence)};
  std::vector<std::size_t> boundaries = {0};
  NetlinkBytes whole;
  for (const NetlinkBytes& message : messages) {
    whole.insert(whole.end(), message.begin(), message.end());
    boundaries.push_back(whole.size());
  }
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    const Result<AddressDumpPart> part =
        readDump(NetlinkBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    const auto boundary = std::find(boundaries.begin(), boundaries.end(), cut);
    if (boundary == boundaries.end()) {
      EXPECT_THAT(part.error, FailsWith(HasSubstr("netlink: ")));
      continue;
    }
    const auto whole_messages = static_cast<std::size_t>(boundary - boundaries.begin());
    ASSERT_THAT(part.error, IsOk());
    EXPECT_EQ(part.value.addresses.size(), std::min<std::size_t>(whole_messages, 2));
    EXPECT_EQ(part.value.done, whole_messages == 3);
  }
}

}  // namespace
}  // namespace vantrel
