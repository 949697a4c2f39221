#include "config/config.h"

#include <utility>

#include "config/record_choice.h"
#include "ini/ini_document.h"
#include "support/text.h"

namespace vantrel {

Config GetIniConfig(const std::string& path) {
  IniDocument ini;
  // A missing or unreadable file means the host is not configured, which is not a fault: the
  // empty Config tells the caller there is nothing to do, so the error text is not needed.
  if (!ini.LoadFile(path).ok()) return Config();
  return ConfigFromDocument(ini);
}

bool IsApiKeyText(std::string_view text) { return !text.empty() && IsLettersAndDigits(text); }

std::string InterfaceNameFault(std::string_view name) {
  constexpr std::size_t kMaxInterfaceName = 15;
  if (name.size() > kMaxInterfaceName) {
    return "it is " + std::to_string(name.size()) +
           " bytes long, and an interface name has at most 15";
  }
  if (name == "." || name == "..") return "'.' and '..' name no interface";
  if (name.find_first_of("/: \t\n\v\f\r") != std::string_view::npos) {
    return "an interface name holds no '/', ':' or white space";
  }
  return {};
}

std::string Ipv6HostFault(std::string_view text) {
  const std::optional<IpAddress> parsed = ParseIpAddress(text);
  if (!parsed || IsIpv4(*parsed)) return "it is no IPv6 address";
  constexpr std::size_t kPrefixBytes = 8;
  bool prefix_zero = true;
  bool identifier_zero = true;
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    (i < kPrefixBytes ? prefix_zero : identifier_zero) &= (*parsed)[i] == 0;
  }
  if (!prefix_zero) {
    return "its first 64 bits are not zero: it holds the host's own last 64 bits alone, e.g. "
           "'::211:32ff:fe12:3456'";
  }
  if (identifier_zero) return "'::' is no host's identifier";
  return {};
}

std::vector<std::string> SplitEchoList(std::string_view text) {
  std::vector<std::string> urls;
  constexpr std::string_view kSeparators = ", \t\n\v\f\r";
  std::size_t start = text.find_first_not_of(kSeparators);
  while (start != std::string_view::npos) {
    const std::size_t end = text.find_first_of(kSeparators, start);
    urls.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    start = text.find_first_not_of(kSeparators, end == std::string_view::npos ? text.size() : end);
  }
  return urls;
}

std::string EchoUrlFault(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  bool https = url.size() > kScheme.size();
  for (std::size_t i = 0; https && i < kScheme.size(); ++i) {
    const char c = url[i];
    https = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kScheme[i];
  }
  if (https) return {};
  return "vantrel asks echo services over HTTPS only, at URLs that start with 'https://'";
}

DnspodSite SiteFromText(const std::string& text) {
  if (text.empty() || text == kSiteChina) return DnspodSite::kChina;
  if (text == kSiteInternational) return DnspodSite::kInternational;
  return DnspodSite::kUnknown;
}

const char* RecordTypeName(RecordType type) { return type == RecordType::kAAAA ? "AAAA" : "A"; }

std::optional<RecordType> RecordTypeFromText(const std::string& text) {
  if (text.empty() || text == "A") return RecordType::kA;
  if (text == "AAAA") return RecordType::kAAAA;
  return std::nullopt;
}

bool Config::HasRecords(RecordType type) const {
  for (const DomainConfig& record : DomainList) {
    if (record.Type == type) return true;
  }
  return false;
}

Config ConfigFromDocument(const IniDocument& ini) {
  Config config;
  const std::string id = ini.GetString(kCommonSection, "id");
  const std::string token = ini.GetString(kCommonSection, "token");
  if (!id.empty() && !token.empty()) config.LoginToken = id + "," + token;
  config.SecretId = ini.GetString(kCommonSection, "secret_id");
  config.SecretKey = ini.GetString(kCommonSection, "secret_key");
  config.Site = SiteFromText(ini.GetString(kCommonSection, "site"));
  config.Ipv6Interface = ini.GetString(kCommonSection, "ipv6_interface");
  config.Recheck = ParseRecheck(ini.GetString(kCommonSection, "recheck")).interval;
  for (auto [key, url] : {std::pair{"heartbeat_url", &config.HeartbeatUrl},
                          std::pair{"heartbeat_fail_url", &config.HeartbeatFailUrl}}) {
    std::string value = ini.GetString(kCommonSection, key);
    if (HeartbeatUrlFault(value).empty()) *url = std::move(value);
  }
  config.Ipv4Interface = ini.GetString(kCommonSection, "ipv4_interface");
  config.IpEcho = SplitEchoList(ini.GetString(kCommonSection, "ip_echo"));
  config.Ipv6Echo = SplitEchoList(ini.GetString(kCommonSection, "ipv6_echo"));

  // Loading goes on without a login; Empty() then reports the Config as unusable.
  for (const std::string& name : ini.GetNames(kRecordSectionPattern)) {
    const std::optional<RecordType> type = RecordTypeFromText(ini.GetString(name, "type"));
    DomainConfig record{ini.GetString(name, "domain"), ini.GetString(name, "prefix"),
                        type.value_or(RecordType::kA)};
    if (record.Domain.empty() || record.Prefix.empty() || !type) continue;
    // A choice that cannot be used skips the section: the first record listed may be the very
    // record the writer meant to leave alone.
    const WrittenChoice choice = WrittenChoiceIn(ini, name);
    if (FindChoiceFault(choice)) continue;
    record.Line = choice.line.value_or("");
    record.LineId = choice.line_id.value_or("");
    record.RecordId = choice.record_id.value_or("");
    // A host's record that cannot be given its host's address is not given this host's.
    if (const std::string host = ini.GetString(name, "ipv6_host"); !host.empty()) {
      if (*type != RecordType::kAAAA || !Ipv6HostFault(host).empty()) continue;
      record.Ipv6Host = ParseIpAddress(host);
    }
    config.DomainList.push_back(std::move(record));
  }
  return config;
}

}  // namespace vantrel
