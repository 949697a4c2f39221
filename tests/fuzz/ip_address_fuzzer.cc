// The address parser and formatter against their own promises and against the C library.
// Whatever parses formats to text that parses back to the same address, and formatting is
// idempotent. inet_pton must accept nothing the parser rejects, and the two must agree on the
// address; the parser may accept more only through leading zeros in a decimal field, which
// inet_pton refuses. The canonical text matches inet_ntop's, except where inet_ntop writes an
// IPv4-compatible or IPv4-mapped address with a dotted tail.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "provider/address/ip_address.h"
#include "tests/fuzz/fuzz_report.h"

namespace vantrel {
namespace {

[[noreturn]] void fail(std::string_view input, const std::string& what) {
  fuzz::Fail("ip_address_fuzzer", input, what);
}

// inet_pton's reading of `text` as the form that its first '.' or ':' picks, held as an
// IpAddress; nullopt when it refuses the text.
std::optional<IpAddress> libcParse(const std::string& text) {
  const std::size_t first = text.find_first_of(".:");
  if (first == std::string::npos) return std::nullopt;
  IpAddress address{};
  if (text[first] == '.') {
    if (inet_pton(AF_INET, text.c_str(), &address[12]) != 1) return std::nullopt;
    address[10] = address[11] = 0xff;
  } else if (inet_pton(AF_INET6, text.c_str(), address.data()) != 1) {
    return std::nullopt;
  }
  return address;
}

// True when a decimal field of the dotted part of `text` (which the parser accepted) has a
// leading zero.
bool hasLeadingZeroField(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return false;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) text.remove_prefix(colon + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > 1 && text[start] == '0') return true;
    start = end + 1;
  }
  return false;
}

std::string libcFormat(const IpAddress& address) {
  char text[INET6_ADDRSTRLEN];
  if (inet_ntop(AF_INET6, address.data(), text, sizeof text) == nullptr) return "";
  return text;
}

void check(std::string_view input) {
  const std::optional<IpAddress> parsed = ParseIpAddress(input);

  // inet_pton reads up to a NUL byte; only texts without one can be compared.
  if (input.find('\0') == std::string_view::npos) {
    const std::optional<IpAddress> libc = libcParse(std::string(input));
    if (libc && parsed != libc) {
      fail(input, "inet_pton accepts " + libcFormat(*libc) + ", the parser gives " +
                      (parsed ? FormatIpAddress(*parsed) : "nothing"));
    }
    if (parsed && !libc && !hasLeadingZeroField(input)) {
      fail(input, "the parser accepts " + FormatIpAddress(*parsed) + ", inet_pton refuses");
    }
  }

  if (!parsed) return;
  const std::string text = FormatIpAddress(*parsed);
  const std::optional<IpAddress> reparsed = ParseIpAddress(text);
  if (!reparsed || *reparsed != *parsed) {
    fail(input, "formatted as " + text + ", which does not parse back to the same address");
  }
  if (FormatIpAddress(*reparsed) != text) fail(input, "formatting " + text + " is not idempotent");

  // The canonical text against inet_ntop's.
  std::string want = libcFormat(*parsed);
  if (want.rfind("::ffff:", 0) == 0 && want.find('.') != std::string::npos) {
    want.erase(0, 7);  // IPv4-mapped: dotted decimal alone
  }
  if (want.find(':') != std::string::npos && want.find('.') != std::string::npos) return;
  if (text != want) fail(input, "formatted as " + text + ", inet_ntop gives " + want);
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
