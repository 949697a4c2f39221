#include "provider/host/address_notifications.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace vantrel {
namespace {

// The kernel's address announcements are one address each, far below this.
constexpr std::size_t kDatagramSize = 8192;

Error platformError(int code) {
  return Error::Fail("netlink: " + std::generic_category().message(code));
}

// Whether the datagram's messages announce an address coming or going. Only message headers are
// read, each copied out and checked against what is left of the datagram.
bool announcesAddress(const std::uint8_t* data, std::size_t length) {
  std::size_t offset = 0;
  while (length - offset >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, data + offset, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > length - offset) return false;
    if (header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR) return true;
    offset += std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), length - offset);
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<AddressNotifications>> AddressNotifications::Open(
    const std::vector<AddressFamily>& families) {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return {nullptr, platformError(errno)};
  std::unique_ptr<AddressNotifications> notifications(new AddressNotifications(fd));
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  for (const AddressFamily family : families) {
    local.nl_groups |= family == AddressFamily::kIpv6 ? RTMGRP_IPV6_IFADDR : RTMGRP_IPV4_IFADDR;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return {nullptr, platformError(errno)};
  }
  return {std::move(notifications), Error()};
}

AddressNotifications::AddressNotifications(int fd) : fd_(fd), buffer_(kDatagramSize) {}

AddressNotifications::~AddressNotifications() { ::close(fd_); }

Result<bool> AddressNotifications::Wait(std::chrono::milliseconds limit) {
  pollfd readable{.fd = fd_, .events = POLLIN, .revents = 0};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready > 0) break;
    if (ready == 0) return {false, Error()};
    if (errno != EINTR) return {false, platformError(errno)};
  }

  bool announced = false;
  for (int datagrams = 0; datagrams < kMaxDatagramsPerWait; ++datagrams) {
    sockaddr_nl sender{};
    socklen_t sender_length = sizeof sender;
    const ssize_t received = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &sender_length);
    if (received < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      // The socket's queue overflowed: announcements were lost, any of them a change.
      if (errno == ENOBUFS) {
        announced = true;
        continue;
      }
      return {announced, platformError(errno)};
    }
    if (sender_length != sizeof sender || sender.nl_family != AF_NETLINK || sender.nl_pid != 0) {
      continue;  // not from the kernel
    }
    if (announcesAddress(buffer_.data(), static_cast<std::size_t>(received))) announced = true;
  }
  return {announced, Error()};
}

}  // namespace vantrel
