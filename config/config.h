// vantrel's configuration: the command line (one option, -c) and the INI file it names.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/command_line.h"
#include "config/common_options.h"
#include "config/relative_file.h"
#include "provider/address/ip_address.h"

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
  // Which record of that name and type (config/record_choice.h): at most one is set, `RecordId`
  // only decimal digits; none set, the first one listed.
  std::string Line{};      // the line's name ("电信")
  std::string LineId{};    // the line's id ("10=0")
  std::string RecordId{};  // the record's id
  // ipv6_host, AAAA records only: the interface identifier of another host on the network of
  // this host's IPv6 address (its first 64 bits zero). The record gets that network's prefix
  // joined with it (HostAddress) instead of this host's own address.
  std::optional<IpAddress> Ipv6Host{};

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

// True when `text` can be either half of a Tencent Cloud API key: one or more ASCII letters and
// digits. Tencent Cloud's pages on signing name no character set in words, but every key they
// show is made of letters and digits alone ("AKIDz8krbsJ5yKBZQpn74WFkmLPx3EXAMPLE" and
// "Gu5t9xGARNpq86cd98joQYCN3EXAMPLE" on the "签名方法 v3" pages, e.g.
// https://www.tencentcloud.com/zh/document/product/1021/34193; DNSPod's copy:
// https://www.tencentcloud.com/document/api/1157/49029). Anything else was pasted or typed
// wrong, and the SecretId goes into a request header as it is.
bool IsApiKeyText(std::string_view text);

// Why `name` can be no network interface's name, or empty when it could be one. Linux takes at
// most 15 bytes (IFNAMSIZ less its NUL), neither "." nor "..", and no '/', ':' or white space
// (its dev_valid_name); any other value makes every lookup of the interface fail.
std::string InterfaceNameFault(std::string_view name);

// Why `text` can be no value of ipv6_host, or empty when it can be one: an IPv6 address whose
// first 64 bits are zero and whose last 64 are not ("::211:32ff:fe12:3456", "::10"). A record
// section with another value is skipped, as one with an unknown type is.
std::string Ipv6HostFault(std::string_view text);

// The URLs of an echo list as `ip_echo` and `ipv6_echo` write them: separated by white space or
// commas, in order; empty items are dropped.
std::vector<std::string> SplitEchoList(std::string_view text);

// Why `url` can be no echo service's URL, or empty when it can be one: vantrel asks echo
// services over HTTPS only, so the URL starts with "https://" (the scheme in any case) and has
// something after it.
std::string EchoUrlFault(std::string_view url);

struct Config {
  std::string LoginToken;                // "<id>,<token>", or empty when either is missing
  std::vector<DomainConfig> DomainList;  // in order of first appearance in the file
  // A Tencent Cloud API key for DNSPod's API 3.0; used only when there is no LoginToken, and
  // only when both halves are IsApiKeyText.
  std::string SecretId{};
  std::string SecretKey{};
  DnspodSite Site = DnspodSite::kChina;
  // [common] ipv6_interface: the network interface whose global address the AAAA records get;
  // empty: the IPv6 echo service is asked instead.
  std::string Ipv6Interface{};
  // [common] recheck: how often the records are listed although the address is unchanged, so
  // that one changed behind vantrel's back is put back (ParseRecheck); nullopt: never.
  std::optional<std::chrono::seconds> Recheck = kDefaultRecheck;
  // [common] heartbeat_url and heartbeat_fail_url: fetched after runs that kept every record, and
  // after runs that failed one (service/heartbeat.h); empty when unset or unusable
  // (HeartbeatUrlFault). Secrets: never logged or shown whole.
  std::string HeartbeatUrl{};
  std::string HeartbeatFailUrl{};
  // [common] ipv4_interface: the network interface whose public IPv4 address the A records get
  // (a router's PPPoE link, a host with its public address on its own interface); empty: the
  // IPv4 echo service is asked instead.
  std::string Ipv4Interface{};
  // [common] ip_echo and ipv6_echo: the echo services asked, in order, for the public IPv4 and
  // IPv6 address, in place of the compiled-in one (SplitEchoList). Unused for a family whose
  // address comes from an interface. Empty: the compiled-in echo service.
  std::vector<std::string> IpEcho{};
  std::vector<std::string> Ipv6Echo{};

  // True when the token API is used: the login is "<id>,<token>".
  bool UsesToken() const { return !LoginToken.empty(); }
  // True when there is a login to use: "<id>,<token>" or a whole API key of IsApiKeyText, on a
  // known site.
  bool HasLogin() const {
    return Site != DnspodSite::kUnknown &&
           (UsesToken() || (IsApiKeyText(SecretId) && IsApiKeyText(SecretKey)));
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
