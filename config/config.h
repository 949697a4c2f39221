// vantrel's configuration: the command line (one option, -c) and the INI file it names.
#pragma once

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

// One A record to keep up to date. Both fields are non-empty.
struct DomainConfig {
  std::string Domain;  // the zone, e.g. "example.com"
  std::string Prefix;  // the record's name within the zone, as the provider writes it ("www", "@")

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

  // True when the token API is used: the login is "<id>,<token>".
  bool UsesToken() const { return !LoginToken.empty(); }
  // True when there is a login to use: "<id>,<token>" or a whole API key, on a known site.
  bool HasLogin() const {
    return Site != DnspodSite::kUnknown &&
           (UsesToken() || (!SecretId.empty() && !SecretKey.empty()));
  }
  // True when there is nothing to do: no login or no record.
  bool Empty() const { return !HasLogin() || DomainList.empty(); }
};

// Loads the configuration at `path`. Never fails: a missing or unreadable file gives an empty
// Config, which the program treats as "nothing configured".
Config GetIniConfig(const std::string& path);

// The Config that the document `ini` describes: GetIniConfig once the file has been read. The
// configuration check (config/check/) judges a file through this very function.
Config ConfigFromDocument(const IniDocument& ini);

}  // namespace vantrel
