#include "config/common_options.h"

#include <cstdint>

#include "config/shown_text.h"

namespace vantrel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

RecheckValue ParseRecheck(std::string_view text) {
  if (text.empty()) return {};
  if (text == "off") return {std::nullopt, ""};
  const auto fault = [](std::string why) { return RecheckValue{kDefaultRecheck, std::move(why)}; };
  std::size_t digits = 0;
  while (digits < text.size() && isDigit(text[digits])) ++digits;
  if (digits == 0 || digits + 1 != text.size()) {
    return fault("write a number with 's', 'm' or 'h' ('30m', '6h'), or 'off'");
  }
  // More digits than any usable interval has would only overflow.
  if (digits > 6) return fault("at most 168h");
  std::int64_t number = 0;
  for (std::size_t i = 0; i < digits; ++i) number = number * 10 + (text[i] - '0');
  std::int64_t seconds = 0;
  switch (text.back()) {
    case 's':
      seconds = number;
      break;
    case 'm':
      seconds = number * 60;
      break;
    case 'h':
      seconds = number * 3600;
      break;
    default:
      return fault("the unit is 's', 'm' or 'h' ('30m', '6h')");
  }
  if (seconds < kMinRecheck.count()) return fault("at least 1m");
  if (seconds > kMaxRecheck.count()) return fault("at most 168h");
  return {std::chrono::seconds(seconds), ""};
}

std::string HeartbeatUrlFault(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size() || lowered(url.substr(0, kScheme.size())) != kScheme) {
    return "it must begin with 'https://': the URL carries a secret, never sent in clear";
  }
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return "it holds white space or a control character";
  }
  const std::string_view rest = url.substr(kScheme.size());
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
    return "it names no host";
  }
  return {};
}

std::string UrlSchemeAndHost(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return "(no URL)";
  const std::size_t host_begin = scheme_end + 3;
  std::size_t host_end = url.find_first_of("/?#", host_begin);
  if (host_end == std::string_view::npos) host_end = url.size();
  std::string_view host = url.substr(host_begin, host_end - host_begin);
  // A user name or password before the host is as secret as the path.
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    host = host.substr(at + 1);
  }
  std::string shown = ShownText(url.substr(0, host_begin), kMaxShownChars);
  shown += ShownText(host, kMaxShownChars);
  return shown;
}

}  // namespace vantrel
