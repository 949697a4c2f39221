// The kernel's announcements that an interface address came, changed or went (rtnetlink's
// address groups), so that a change is acted on at once instead of at the next scheduled lookup.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "provider/host/address_dump.h"
#include "support/error.h"

namespace vantrel {

class AddressNotifications {
 public:
  // Subscribes a NETLINK_ROUTE socket to the address announcements of the families given
  // (RTMGRP_IPV4_IFADDR, RTMGRP_IPV6_IFADDR). Needs no privilege.
  // Errors: "netlink: " and the platform's text for a failed socket call.
  static Result<std::unique_ptr<AddressNotifications>> Open(
      const std::vector<AddressFamily>& families);

  ~AddressNotifications();
  AddressNotifications(const AddressNotifications&) = delete;
  AddressNotifications& operator=(const AddressNotifications&) = delete;

  // Waits up to `limit` for announcements and reads those waiting, at most kMaxDatagramsPerWait
  // datagrams (the rest are left for the next call). True when one of them announced a new or
  // removed address, or when the kernel dropped announcements because they came faster than
  // they were read (one of those may have been a change); false when `limit` passed without
  // one. Datagrams from anything but the kernel are ignored.
  // Errors: "netlink: " and the platform's text.
  Result<bool> Wait(std::chrono::milliseconds limit);

  static constexpr int kMaxDatagramsPerWait = 256;

 private:
  explicit AddressNotifications(int fd);

  int fd_;
  std::vector<std::uint8_t> buffer_;  // one datagram
};

}  // namespace vantrel
