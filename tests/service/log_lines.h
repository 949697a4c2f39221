// The update run's log lines as tests expect them, spelled out byte by byte: U+FF1A full-width
// colon, U+FF0C full-width comma, an ASCII full stop between prefix and domain.
#pragma once

#include <string>

namespace vantrel::testing {

inline const std::string kColon = "\xEF\xBC\x9A";
inline const std::string kComma = "\xEF\xBC\x8C";
inline const std::string kPublicIp = "\xE5\x85\xAC\xE7\xBD\x91IP";  // 公网IP
inline const std::string kRecordLabel =
    "\xE5\x9F\x9F\xE5\x90\x8D\xE8\xAE\xB0\xE5\xBD\x95";  // 域名记录

inline std::string Unchanged(const std::string& ip) {
  return kPublicIp + kColon + ip + kComma + "\xE6\xB2\xA1\xE6\x9C\x89\xE5\x8F\x98\xE5\x8C\x96\n";
}
inline std::string RecordLine(const std::string& ip, const std::string& prefix,
                              const std::string& domain, const std::string& outcome) {
  return kPublicIp + kColon + ip + kComma + kRecordLabel + kColon + prefix + "." + domain + kComma +
         outcome + "\n";
}
inline std::string Refreshed(const std::string& ip, const std::string& prefix,
                             const std::string& domain) {
  return RecordLine(ip, prefix, domain, "\xE5\x88\xB7\xE6\x96\xB0\xE6\x88\x90\xE5\x8A\x9F");
}
inline std::string Failed(const std::string& ip, const std::string& prefix,
                          const std::string& domain) {
  return RecordLine(ip, prefix, domain, "\xE5\x88\xB7\xE6\x96\xB0\xE5\xA4\xB1\xE8\xB4\xA5");
}

}  // namespace vantrel::testing
