#include "provider/host/kernel_addresses.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace vantrel {
namespace {

constexpr std::chrono::seconds kReceiveTimeout{2};
constexpr std::chrono::seconds kDumpLimit{5};
constexpr std::size_t kMaxAddresses = 65536;
constexpr std::size_t kMaxDatagrams = 4096;
constexpr int kMaxAttempts = 3;
// The kernel fills dump datagrams up to 32 KiB when the reader's buffer is that large.
constexpr std::size_t kReceiveBufferSize = 32768;

Error fail(const std::string& what) { return Error::Fail("netlink: " + what); }
Error platformError(int code) { return fail(std::generic_category().message(code)); }

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

Error sendRequest(int fd, std::uint32_t sequence, AddressFamily family) {
  struct {
    nlmsghdr header;
    ifaddrmsg message;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETADDR;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = sequence;
  request.message.ifa_family = family == AddressFamily::kIpv6 ? AF_INET6 : AF_INET;

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  while (true) {
    const ssize_t sent = ::sendto(fd, &request, sizeof request, 0,
                                  reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    if (sent == static_cast<ssize_t>(sizeof request)) return Error();
    if (sent >= 0) return fail("the request was sent in part");
    if (errno != EINTR) return platformError(errno);
  }
}

struct DumpOutcome {
  std::vector<KernelAddress> addresses;
  bool interrupted = false;
};

// Reads the reply to the dump numbered `sequence` until its end.
Result<DumpOutcome> receiveDump(int fd, std::uint32_t sequence, AddressFamily family,
                                std::chrono::steady_clock::time_point deadline) {
  Result<DumpOutcome> outcome;
  std::vector<std::uint8_t> buffer(kReceiveBufferSize);
  for (std::size_t datagrams = 0;; ++datagrams) {
    if (datagrams == kMaxDatagrams) {
      return {{}, fail("more than " + std::to_string(kMaxDatagrams) + " reply datagrams")};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return {{},
              fail("the address dump did not end within " + std::to_string(kDumpLimit.count()) +
                   " seconds")};
    }
    sockaddr_nl sender{};
    iovec chunk{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &chunk;
    message.msg_iovlen = 1;
    const ssize_t received = ::recvmsg(fd, &message, 0);
    if (received < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return {{},
                fail("no reply from the kernel within " + std::to_string(kReceiveTimeout.count()) +
                     " seconds")};
      }
      return {{}, platformError(errno)};
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
      return {
          {},
          fail("a reply datagram is larger than " + std::to_string(kReceiveBufferSize) + " bytes")};
    }
    if (message.msg_namelen != sizeof sender || sender.nl_family != AF_NETLINK ||
        sender.nl_pid != 0) {
      continue;  // not from the kernel
    }

    Result<AddressDumpPart> part = ParseAddressDump(
        std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(received)), sequence,
        family);
    if (!part.error.ok()) return {{}, std::move(part.error)};
    std::vector<KernelAddress>& addresses = outcome.value.addresses;
    if (part.value.addresses.size() > kMaxAddresses - addresses.size()) {
      return {{}, fail("more than " + std::to_string(kMaxAddresses) + " addresses")};
    }
    addresses.insert(addresses.end(), part.value.addresses.begin(), part.value.addresses.end());
    if (part.value.interrupted) outcome.value.interrupted = true;
    if (part.value.done) return outcome;
  }
}

}  // namespace

Result<std::vector<KernelAddress>> ReadKernelAddresses(AddressFamily family) {
  const Socket socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (socket.fd() < 0) return {{}, platformError(errno)};

  timeval timeout{};
  timeout.tv_sec = kReceiveTimeout.count();
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
      ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
    return {{}, platformError(errno)};
  }

  const auto deadline = std::chrono::steady_clock::now() + kDumpLimit;
  for (std::uint32_t sequence = 1; sequence <= kMaxAttempts; ++sequence) {
    if (Error error = sendRequest(socket.fd(), sequence, family); !error.ok()) return {{}, error};
    Result<DumpOutcome> dump = receiveDump(socket.fd(), sequence, family, deadline);
    if (!dump.error.ok()) return {{}, std::move(dump.error)};
    if (!dump.value.interrupted) return {std::move(dump.value.addresses), Error()};
  }
  return {{},
          fail("the addresses kept changing during " + std::to_string(kMaxAttempts) + " dumps")};
}

}  // namespace vantrel
