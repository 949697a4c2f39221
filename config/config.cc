#include "config/config.h"

#include "ini/ini_document.h"

namespace vantrel {

namespace {

// Record sections are told apart by the text between the angle brackets, which must not be
// empty; nothing else reads that text.
constexpr char kRecordSectionPattern[] = "^domain<.+>$";

}  // namespace

Config GetIniConfig(const std::string& path) {
  Config config;
  IniDocument ini;
  // A missing or unreadable file means the host is not configured, which is not a fault: the
  // empty Config tells the caller there is nothing to do, so the error text is not needed.
  if (!ini.LoadFile(path).ok()) return config;

  const std::string id = ini.GetString("common", "id");
  const std::string token = ini.GetString("common", "token");
  if (!id.empty() && !token.empty()) config.LoginToken = id + "," + token;

  // Loading goes on without a login; Empty() then reports the Config as unusable.
  for (const std::string& name : ini.GetNames(kRecordSectionPattern)) {
    DomainConfig record{ini.GetString(name, "domain"), ini.GetString(name, "prefix")};
    if (record.Domain.empty() || record.Prefix.empty()) continue;
    config.DomainList.push_back(std::move(record));
  }
  return config;
}

}  // namespace vantrel
