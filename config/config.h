// vantrel's configuration: the command line (one option, -c) and the INI file it names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/relative_file.h"

namespace vantrel {

class IniDocument;

// The section that holds the login.
inline constexpr char kCommonSection[] = "common";
// Record sections are told apart by the text between the angle brackets, which must not be
// empty; nothing else reads that text. An RE2 pattern for IniDocument::GetNames.
inline constexpr char kRecordSectionPattern[] = "^domain<.+>$";

// The kinds of address record vantrel keeps: A holds the public IPv4 address, AAAA the IPv6 one.
enum class RecordType { kA, kAAAA };

// "A" or "AAAA": the type as DNS and the record APIs write it.
const char* RecordTypeName(RecordType type);
// The type that a record section's `type` names: absent or empty is A; nullopt for any value
// other than "A" and "AAAA" (such a section does not count).
std::optional<RecordType> RecordTypeFromText(const std::string& text);

// One record to keep up to date. Domain and Prefix are non-empty.
struct DomainConfig {
  std::string Domain;  // the zone, e.g. "example.com"
  std::string Prefix;  // the record's name within the zone, as the provider writes it ("www", "@")
  RecordType Type = RecordType::kA;

  friend bool operator==(const DomainConfig&, const DomainConfig&) = default;
};

// Which of DNSPod's sites the account belongs to ([common] site): its APIs have hosts of their
// own, and a login works only on the site that issued it.
enum class DnspodSite {
  kChina,          // dnspod.cn, also when `site` is absent or empty
  kInternational,  // dnspod.com
  kUnknown,        // any other value: no login can be used
};

// The values of `site` that vantrel knows.
inline constexpr char kSiteChina[] = "dnspod.cn";
inline constexpr char kSiteInternational[] = "dnspod.com";

// The site that a value of `site` names.
DnspodSite SiteFromText(const std::string& text);

struct Config {
  std::string LoginToken;                // "<id>,<token>", or empty when either is missing
  std::vector<DomainConfig> DomainList;  // in order of first appearance in the file
  // A Tencent Cloud API key for DNSPod's API 3.0; used only when there is no LoginToken.
  std::string SecretId{};
  std::string SecretKey{};
  DnspodSite Site = DnspodSite::kChina;
  // [common] ipv6_interface: the network interface whose global address the AAAA records get;
  // empty: the IPv6 echo service is asked instead.
  std::string Ipv6Interface{};

  // True when the token API is used: the login is "<id>,<token>".
  bool UsesToken() const { return !LoginToken.empty(); }
  // True when there is a login to use: "<id>,<token>" or a whole API key, on a known site.
  bool HasLogin() const {
    return Site != DnspodSite::kUnknown &&
           (UsesToken() || (!SecretId.empty() && !SecretKey.empty()));
  }
  // True when there is nothing to do: no login or no record.
  bool Empty() const { return !HasLogin() || DomainList.empty(); }
  // True when at least one record of `type` is configured.
  bool HasRecords(RecordType type) const;
};

// Loads the configuration at `path`. Never fails: a missing or unreadable file gives an empty
// Config, which the program treats as "nothing configured".
Config GetIniConfig(const std::string& path);

// The Config that the document `ini` describes: GetIniConfig once the file has been read. The
// configuration check (config/check/) judges a file through this very function.
Config ConfigFromDocument(const IniDocument& ini);

}  // namespace vantrel
