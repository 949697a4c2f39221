// Whatever parses must format to text that parses back to the same address, and formatting
// must be idempotent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "provider/ip_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed =
      vantrel::ParseIpAddress(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const std::string text = vantrel::FormatIpAddress(*parsed);
  const auto reparsed = vantrel::ParseIpAddress(text);
  if (!reparsed || *reparsed != *parsed) std::abort();
  if (vantrel::FormatIpAddress(*reparsed) != text) std::abort();
  return 0;
}
