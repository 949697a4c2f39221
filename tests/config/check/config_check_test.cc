#include "config/check/config_check.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/check/known_keys.h"
#include "config/config.h"
#include "config/record_choice.h"
#include "ini/ini_document.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::TempDir;

constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
constexpr char kLogin[] = "[common]\nid = 123456\ntoken = 0123456789abcdef0123456789abcdef\n";
constexpr char kRecord[] = "[domain<home>]\ndomain = example.com\nprefix = home\n";
constexpr char kAaaaRecord[] =
    "[domain<home6>]\ndomain = example.com\nprefix = home\ntype = AAAA\n";

// The findings as vantrelctl prints them for a file named f.ini, without colour.
std::vector<std::string> Lines(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const CheckFinding& finding : report.findings) {
    lines.push_back(FindingText("f.ini", finding, false));
  }
  return lines;
}

// The daemon's own verdict on `text`.
Config DaemonConfig(const std::string& text) {
  IniDocument document;
  document.LoadText(text);
  return ConfigFromDocument(document);
}

// Whether the daemon skips a record section for its type alone or for a choice of record it
// cannot use, or has an interface name that no lookup can find: what the check calls an error
// although the daemon goes on with the other records.
bool DaemonSkipsAType(const std::string& text) {
  IniDocument document;
  document.LoadText(text);
  for (const std::string& name : document.GetNames(kRecordSectionPattern)) {
    const std::optional<RecordType> type = RecordTypeFromText(document.GetString(name, "type"));
    if (!type) return true;
    if (FindChoiceFault(WrittenChoiceIn(document, name))) return true;
    // Or its host identifier (ipv6_host).
    const std::string host = document.GetString(name, "ipv6_host");
    if (!host.empty() && (*type != RecordType::kAAAA || !Ipv6HostFault(host).empty())) {
      return true;
    }
  }
  return false;
}
bool DaemonCannotFindTheInterface(const Config& config) {
  return !InterfaceNameFault(config.Ipv6Interface).empty() ||
         !InterfaceNameFault(config.Ipv4Interface).empty();
}
// Or an echo list holds a URL that the daemon does not ask.
bool DaemonSkipsAnEchoUrl(const Config& config) {
  for (const auto* list : {&config.IpEcho, &config.Ipv6Echo}) {
    for (const std::string& url : *list) {
      if (!EchoUrlFault(url).empty()) return true;
    }
  }
  return false;
}
// Whether the file writes a recheck interval or a heartbeat URL that the daemon sets aside: it
// checks hourly, or sends no heartbeat, instead.
bool DaemonSetsACommonValueAside(const std::string& text, const Config& config) {
  IniDocument document;
  document.LoadText(text);
  const std::string recheck = document.GetString(kCommonSection, "recheck");
  return !ParseRecheck(recheck).fault.empty() ||
         (!document.GetString(kCommonSection, "heartbeat_url").empty() &&
          config.HeartbeatUrl.empty()) ||
         (!document.GetString(kCommonSection, "heartbeat_fail_url").empty() &&
          config.HeartbeatFailUrl.empty());
}

std::vector<std::string> DaemonRecordNames(const Config& config) {
  std::vector<std::string> names;
  for (const DomainConfig& record : config.DomainList) {
    std::vector<std::string> details;
    if (record.Type == RecordType::kAAAA) details.push_back("AAAA");
    if (!record.Line.empty()) details.push_back("line " + record.Line);
    if (!record.LineId.empty()) details.push_back("line id " + record.LineId);
    if (!record.RecordId.empty()) details.push_back("record " + record.RecordId);
    std::string name = record.Prefix + "." + record.Domain;
    for (std::size_t i = 0; i < details.size(); ++i) {
      name += (i == 0 ? " (" : ", ") + details[i];
    }
    names.push_back(details.empty() ? name : name + ")");
  }
  return names;
}

struct CheckCase {
  const char* what;
  std::string text;
  std::vector<std::string> findings;
};

// Each mistake of a new user, and what the check says about it. Every case also goes through
// the daemon: the check has errors exactly when the daemon would do nothing.
const std::vector<CheckCase>& CheckCases() {
  static const std::vector<CheckCase> cases = {
      {"complete",
       std::string(kLogin) + kRecord + "[domain<apex>]\ndomain=example.net\nprefix=@\n",
       {}},
      {"empty file",
       "",
       {"f.ini: error: no [common] section, so there is no login: 'id' and 'token' go under a "
        "[common] header",
        "f.ini: error: no record section counts, so there is nothing to update: vantrel needs a "
        "[domain<LABEL>] section with 'domain' and 'prefix'"}},
      {"[Common]",
       std::string("[Common]\nid = 123456\ntoken = ") + kToken + "\n" + kRecord,
       {"f.ini:1: error: no [common] section, so there is no login: [Common] is not read, section "
        "names are case-sensitive (write [common])"}},
      {"[Common] beside [common]",
       std::string(kLogin) + kRecord + "[Common]\nid = 7\n",
       {"f.ini:7: warning: [Common] is ignored, section names are case-sensitive (write "
        "[common])"}},
      {"Token",
       std::string("[common]\nid = 123456\nToken = ") + kToken + "\n" + kRecord,
       {"f.ini:3: error: no 'token' in [common], so there is no login; 'Token' is not read, key "
        "names are case-sensitive (write 'token')"}},
      {"byte-order mark",
       std::string("\xEF\xBB\xBF") + kLogin + kRecord,
       {"f.ini:1: warning: a byte-order mark starts the file and hides the section header "
        "[common] on this line; save the file as UTF-8 without a byte-order mark",
        "f.ini:1: error: no [common] section, so there is no login: the byte-order mark hides its "
        "header on this line",
        "f.ini:2: warning: 'id' stands before any section header and is not read (it belongs "
        "under [common])",
        "f.ini:3: warning: 'token' stands before any section header and is not read (it belongs "
        "under [common])"}},
      {"sections meant as records",
       std::string(kLogin) + "[domain <home>]\ndomain = example.com\nprefix = home\n"
                             "[Domain<www>]\ndomain = example.com\nprefix = www\n"
                             "[domain<>]\ndomain = example.com\nprefix = x\n"
                             "[home]\ndomain = example.com\nprefix = home\n"
                             "[domain<nas>]\ndomain = example.com\n",
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): each finding is one line, split to fit
       {"f.ini:4: warning: [domain <home>] is not a record section and is ignored: nothing may "
        "stand between 'domain' and '<' (did you mean [domain<home>]?)",
        "f.ini:7: warning: [Domain<www>] is not a record section and is ignored: section names "
        "are case-sensitive (did you mean [domain<www>]?)",
        "f.ini:10: warning: [domain<>] is not a record section and is ignored: the label between "
        "'<' and '>' is empty",
        "f.ini:13: warning: [home] is not a record section and is ignored: a record section is "
        "named [domain<LABEL>] (did you mean [domain<home>]?)",
        "f.ini:16: warning: [domain<nas>] is skipped: it has no 'prefix'",
        "f.ini: error: no record section counts, so there is nothing to update: vantrel needs a "
        "[domain<LABEL>] section with 'domain' and 'prefix'; the sections on lines 4, 7, 10, 13 "
        "and 16 look like records but do not count"}},
      {"misspelt keys",
       std::string("[common]\nid = 123456\ntoken = ") + kToken + "\ntokne = x\nuser = me\n" +
           "[domain<home>]\ndomian = example.org\ndomain = example.com\nPrefix = x\nprefix = "
           "home\n",
       {"f.ini:4: warning: 'tokne' is not read (did you mean 'token'?)",
        "f.ini:5: warning: 'user' is not read: [common] takes only 'id', 'token', 'secret_id', "
        "'secret_key', 'site', 'ipv6_interface', 'ipv4_interface', 'ip_echo', 'ipv6_echo', "
        "'recheck', 'heartbeat_url' and 'heartbeat_fail_url'",
        "f.ini:7: warning: 'domian' is not read (did you mean 'domain'?)",
        "f.ini:9: warning: 'Prefix' is not read, key names are case-sensitive (write 'prefix')"}},
      {"a record without its prefix, and the prefix misspelt",
       std::string(kLogin) + kRecord + "[domain<www>]\ndomain = example.com\nperfix = www\n",
       {"f.ini:9: warning: [domain<www>] is skipped: it has no 'prefix'; 'perfix' is not read "
        "(did you mean 'prefix'?)"}},
      {"what looks like a comment after a value",
       std::string(kLogin) + "[domain<home>]\ndomain = example.com\nprefix = www ; home\n" +
           "[domain<q>]\ndomain = example.com\nprefix = \"www ; home\"\n",
       {"f.ini:6: warning: the value of 'prefix' is 'www ; home': a ';' after a value starts no "
        "comment, it is part of the value"}},
      {"a repeated key",
       std::string(kLogin) + kRecord + "prefix = www\n",
       {"f.ini:7: warning: 'prefix' is set again in [domain<home>]; this value is ignored, the "
        "first one (line 6) counts"}},
      {"an empty token that a later one cannot mend",
       std::string("[common]\nid = 123456\ntoken =\ntoken = ") + kToken + "\n" + kRecord,
       {"f.ini:3: error: 'token' is empty, so there is no login; the value on line 4 is ignored "
        "because the first one counts",
        "f.ini:4: warning: 'token' is set again in [common]; this value is ignored, the first one "
        "(line 3) counts"}},
      {"the login before the header",
       std::string("id = 123456\n[common]\ntoken = ") + kToken + "\n" + kRecord,
       {"f.ini:1: warning: 'id' stands before any section header and is not read (it belongs "
        "under [common])",
        "f.ini:2: error: no 'id' in [common], so there is no login (the one on line 1 stands "
        "before any section header)"}},
      {"an ID and a token of the wrong shape",
       "[common]\nid = 12a456\ntoken = 0123456789abcdef0123456789abcdeg\n" + std::string(kRecord),
       {"f.ini:2: warning: 'id' is not a number ('12a456'): DNSPod's API token IDs are numbers",
        "f.ini:3: warning: 'token' is not 32 hexadecimal characters, as DNSPod's API tokens are "
        "(32 characters, beginning '0123')"}},
      {"a Tencent Cloud API key instead of a token",
       "[common]\nsecret_id = AKIDexample\nsecret_key = examplekey\nsite = dnspod.com\n" +
           std::string(kRecord),
       {}},
      {"an API key of other characters than letters and digits",
       "[common]\nsecret_id = AKID\rX-Injected: 1\nsecret_key = example-key\n" +
           std::string(kRecord),
       {"f.ini:2: error: 'secret_id' holds '\\u{000D}' (character 5 of 18), so there is no login: "
        "Tencent Cloud makes the SecretId and the SecretKey of letters and digits",
        "f.ini:3: error: 'secret_key' holds a character other than a letter or digit (character 8 "
        "of 11), so there is no login: Tencent Cloud makes the SecretId and the SecretKey of "
        "letters and digits"}},
      {"an API key of other characters beside a token, which is used",
       std::string(kLogin) + "secret_id = AKID 1\nsecret_key = k\n" + kRecord,
       {"f.ini:4: warning: the API key ('secret_id', 'secret_key') is ignored: 'id' and 'token' "
        "are used"}},
      {"both logins",
       std::string(kLogin) + "secret_id = AKIDexample\nsecret_key = k\n" + kRecord,
       {"f.ini:4: warning: the API key ('secret_id', 'secret_key') is ignored: 'id' and 'token' "
        "are used"}},
      {"half an API key",
       "[common]\nsecret_id = AKIDexample\nsecret_key =\n" + std::string(kRecord),
       {"f.ini:3: error: 'secret_key' is empty, so there is no login"}},
      {"a site vantrel does not know",
       std::string(kLogin) + "site = dnspod.net\n" + kRecord,
       {"f.ini:4: error: 'site' is 'dnspod.net', so there is no login: vantrel knows 'dnspod.cn' "
        "and 'dnspod.com'"}},
      {"other sections and lines the reader skips",
       std::string(kLogin) + kRecord + "[misc]\nid:1\n[domain<x>\n[ ]\n",
       {"f.ini:7: warning: [misc] is ignored: vantrel reads only [common] and [domain<LABEL>] "
        "sections",
        "f.ini:8: warning: this line is not read: it is no section header, comment or 'key = "
        "value'",
        "f.ini:9: warning: this line is no section header: it does not end in ']'",
        "f.ini:10: warning: this section header has no name and is not read"}},
      {"an A and an AAAA record of one name, the IPv6 address from an interface",
       std::string(kLogin) + "ipv6_interface = eth0\n" + kRecord + kAaaaRecord +
           "[domain<apex6>]\ndomain = example.net\nprefix = @\ntype = \"AAAA\"\n" +
           "[domain<apex>]\ndomain = example.net\nprefix = @\ntype = A\n",
       {}},
      {"AAAA records and no interface: the echo service is asked",
       std::string(kLogin) + kAaaaRecord,
       {}},
      {"record types vantrel does not know",
       std::string(kLogin) + kRecord +
           "[domain<a>]\ndomain = example.com\nprefix = a\ntype = aaaa\n" +
           "[domain<b>]\ndomain = example.com\nprefix = b\ntype = AAA\n" +
           "[domain<c>]\ndomain = example.com\nprefix = c\ntype = CNAME\n" +
           "[domain<d>]\ndomain = example.com\nprefix = d\ntype =\n" +
           "[domain<e>]\nprefix = e\ntype = a\n",
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): each finding is one line, split to fit
       {"f.ini:10: error: [domain<a>] is skipped: 'type' must be 'A' or 'AAAA', not 'aaaa'; "
        "record types are case-sensitive (write 'AAAA')",
        "f.ini:14: error: [domain<b>] is skipped: 'type' must be 'A' or 'AAAA', not 'AAA' (did "
        "you mean 'AAAA'?)",
        "f.ini:18: error: [domain<c>] is skipped: 'type' must be 'A' or 'AAAA', not 'CNAME'",
        "f.ini:23: warning: [domain<e>] is skipped: it has no 'domain'",
        "f.ini:25: error: [domain<e>] is skipped: 'type' must be 'A' or 'AAAA', not 'a'; record "
        "types are case-sensitive (write 'A')"}},
      {"the only record of a type vantrel does not know",
       std::string(kLogin) + "[domain<v6>]\ndomain = example.com\nprefix = home\ntype = IPv6\n",
       {"f.ini:7: error: [domain<v6>] is skipped: 'type' must be 'A' or 'AAAA', not 'IPv6'",
        "f.ini: error: no record section counts, so there is nothing to update: vantrel needs a "
        "[domain<LABEL>] section with 'domain' and 'prefix'; the section on line 4 looks like a "
        "record but does not count"}},
      {"the type misspelt, so the record is an A record",
       std::string(kLogin) + "[domain<v6>]\ndomain = example.com\nprefix = home\ntyp = AAAA\n",
       {"f.ini:7: warning: 'typ' is not read (did you mean 'type'?)"}},
      {"an interface but no AAAA record",
       std::string(kLogin) + "ipv6_interface = eth0\n" + kRecord +
           "[domain<v6>]\ndomain = example.com\nprefix = v6\ntype = AAAAA\n",
       {"f.ini:4: warning: 'ipv6_interface' is not used: no AAAA record counts (a [domain<LABEL>] "
        "section with 'type = AAAA')",
        "f.ini:11: error: [domain<v6>] is skipped: 'type' must be 'A' or 'AAAA', not 'AAAAA' "
        "(did you mean 'AAAA'?)"}},
      {"a record chosen by its line, its line's id or its own id",
       std::string(kLogin) + kRecord + "line = 电信\n" +
           "[domain<b>]\ndomain = example.com\nprefix = home\nline_id = 10=1\n" +
           "[domain<c>]\ndomain = example.com\nprefix = home\nrecord_id = 1376209877\n",
       {}},
      {"choices of a record the daemon cannot use",
       std::string(kLogin) + kRecord + "line =\n" +
           "[domain<b>]\ndomain = example.com\nprefix = b\nline = 电信\nline_id = 10=0\n" +
           "[domain<c>]\ndomain = example.com\nprefix = c\nline = 电信\nrecord_id = 7\n" +
           "[domain<d>]\ndomain = example.com\nprefix = d\nrecord_id = www-7\n" +
           "[domain<e>]\ndomain = example.com\nprefix = e\n",
       {"f.ini:7: error: [domain<home>] is skipped: 'line' is empty: write the line's name as the "
        "console shows it (默认, 电信, ...), or remove the key to update the first record listed",
        "f.ini:12: error: [domain<b>] is skipped: 'line' and 'line_id' both name the line: keep "
        "one of them",
        "f.ini:17: error: [domain<c>] is skipped: 'record_id' names one record by itself: remove "
        "'line'",
        "f.ini:21: error: [domain<d>] is skipped: 'record_id' must be the record's id, decimal "
        "digits, not 'www-7'"}},
      {"the only record, with an empty line id",
       std::string(kLogin) + kRecord + "line_id = \"\"\n",
       {"f.ini:7: error: [domain<home>] is skipped: 'line_id' is empty: write the line's id as "
        "the API lists it (0, 10=0, ...), or remove the key to update the first record listed",
        "f.ini: error: no record section counts, so there is nothing to update: vantrel needs a "
        "[domain<LABEL>] section with 'domain' and 'prefix'; the section on line 4 looks like a "
        "record but does not count"}},
      {"a line's id written as its name, and the other way round",
       std::string(kLogin) + kRecord + "line = 10=0\n" +
           "[domain<b>]\ndomain = example.com\nprefix = b\nline_id = 境外\n",
       {"f.ini:7: warning: 'line' is '10=0', which looks like a line's id: write it as "
        "'line_id', or write the line's name",
        "f.ini:11: warning: 'line_id' is '境外', which looks like a line's name: write it as "
        "'line', or write the line's id (0, 10=0, ...)"}},
      {"the line key misspelt",
       std::string(kLogin) + kRecord + "lines = 电信\n",
       {"f.ini:7: warning: 'lines' is not read (did you mean 'line'?)"}},
      {"an interface name the kernel would refuse",
       std::string(kLogin) + "ipv6_interface = eth0:1\n" + kAaaaRecord,
       {"f.ini:4: error: 'ipv6_interface' cannot be the name of a network interface ('eth0:1'): "
        "an interface name holds no '/', ':' or white space"}},
      {"a comment after the interface's name",
       std::string(kLogin) + "ipv6_interface = eth0 ; LAN\n" + kAaaaRecord + kRecord,
       {"f.ini:4: warning: the value of 'ipv6_interface' is 'eth0 ; LAN': a ';' after a value "
        "starts "
        "no comment, it is part of the value",
        "f.ini:4: error: 'ipv6_interface' cannot be the name of a network interface ('eth0 ; "
        "LAN'): an interface name holds no '/', ':' or white space"}},
      {"the same, longer: not shown, lest it be a secret",
       std::string(kLogin) + "ipv6_interface = eth0 ; the LAN port\n" + kAaaaRecord,
       {"f.ini:4: warning: the value of 'ipv6_interface' holds ' ;': a ';' after a value starts "
        "no comment, it is part of the value",
        "f.ini:4: error: 'ipv6_interface' cannot be the name of a network interface (19 "
        "characters, beginning 'eth0'): it is 19 bytes long, and an interface name has at most "
        "15"}},
      {"recheck intervals and heartbeat URLs that serve",
       std::string(kLogin) +
           "recheck = 30m\nheartbeat_url = https://hc-ping.com/5ecre7-uuid\n"
           "heartbeat_fail_url = HTTPS://kuma.example.net/api/push/5ecre7?status=down&msg=DNS\n" +
           kRecord,
       {}},
      {"no hourly check", std::string(kLogin) + "recheck = off\n" + kRecord, {}},
      {"recheck intervals the daemon cannot use",
       std::string(kLogin) + "recheck = 30s\n" + kRecord,
       {"f.ini:4: error: 'recheck' cannot be used ('30s'): at least 1m"}},
      {"an interval without its unit",
       std::string(kLogin) + "recheck = 30\n" + kRecord,
       {"f.ini:4: error: 'recheck' cannot be used ('30'): write a number with 's', 'm' or 'h' "
        "('30m', '6h'), or 'off'"}},
      {"an interval in days",
       std::string(kLogin) + "recheck = 2d\n" + kRecord,
       {"f.ini:4: error: 'recheck' cannot be used ('2d'): the unit is 's', 'm' or 'h' ('30m', "
        "'6h')"}},
      {"an interval of more than a week",
       std::string(kLogin) + "recheck = 169h\n" + kRecord,
       {"f.ini:4: error: 'recheck' cannot be used ('169h'): at most 168h"}},
      {"a heartbeat in clear, shown no further than its host",
       std::string(kLogin) + "heartbeat_url = http://hc-ping.com/5ecre7-uuid\n" + kRecord,
       {"f.ini:4: error: 'heartbeat_url' is not used (http://hc-ping.com...): it must begin with "
        "'https://': the URL carries a secret, never sent in clear"}},
      {"a heartbeat URL without a host",
       std::string(kLogin) + "heartbeat_fail_url = https:///5ecre7/fail\n" + kRecord,
       {"f.ini:4: error: 'heartbeat_fail_url' is not used (https://...): it names no host"}},
      {"a comment after a heartbeat URL",
       std::string(kLogin) + "heartbeat_url = https://hc-ping.com/5ecre7 # mine\n" + kRecord,
       {"f.ini:4: warning: the value of 'heartbeat_url' holds ' #': a '#' after a value starts no "
        "comment, it is part of the value",
        "f.ini:4: error: 'heartbeat_url' is not used (https://hc-ping.com...): it holds white "
        "space or a control character"}},
      {"a router: the IPv4 address from its PPPoE link, the IPv6 one from its LAN",
       std::string(kLogin) + "ipv4_interface = ppp0\nipv6_interface = br-lan\n" + kRecord +
           kAaaaRecord,
       {}},
      {"an IPv4 interface but no A record",
       std::string(kLogin) + "ipv4_interface = ppp0\n" + kAaaaRecord,
       {"f.ini:4: warning: 'ipv4_interface' is not used: no A record counts (a [domain<LABEL>] "
        "section with no 'type' or 'type = A')"}},
      {"an IPv4 interface name the kernel would refuse",
       std::string(kLogin) + "ipv4_interface = ppp 0\n" + kRecord,
       {"f.ini:4: error: 'ipv4_interface' cannot be the name of a network interface ('ppp 0'): "
        "an interface name holds no '/', ':' or white space"}},
      {"echo lists for both families",
       std::string(kLogin) +
           "ip_echo = https://a.example/ip, https://b.example/\nipv6_echo = https://c.example/\n" +
           kRecord + kAaaaRecord,
       {}},
      {"an echo list with a URL that is not HTTPS",
       std::string(kLogin) + "ip_echo = https://a.example/ http://b.example/\n" + kRecord,
       {"f.ini:4: error: 'ip_echo': URL 2 of 2 (17 characters, beginning 'http') is not asked: "
        "vantrel asks echo services over HTTPS only, at URLs that start with 'https://'"}},
      {"echo lists that no lookup uses",
       std::string(kLogin) +
           "ipv4_interface = ppp0\nip_echo = https://a.example/\nipv6_echo = https://c.example/\n" +
           kRecord,
       {"f.ini:5: warning: 'ip_echo' is not used: 'ipv4_interface' gives the address of the A "
        "records",
        "f.ini:6: warning: 'ipv6_echo' is not used: no AAAA record counts"}},
      {"a router's records and two hosts behind it",
       std::string(kLogin) + "ipv4_interface = ppp0\nipv6_interface = br-lan\n" + kRecord +
           kAaaaRecord +
           "[domain<nas>]\ndomain = example.com\nprefix = nas\ntype = AAAA\n"
           "ipv6_host = ::211:32ff:fe12:3456\n"
           "[domain<cam>]\ndomain = example.com\nprefix = cam\ntype = AAAA\nipv6_host = ::10\n",
       {}},
      {"host identifiers the daemon cannot use",
       std::string(kLogin) + kAaaaRecord +
           "[domain<nas>]\ndomain = example.com\nprefix = nas\ntype = AAAA\n"
           "ipv6_host = 2001:db8::10\n"
           "[domain<cam>]\ndomain = example.com\nprefix = cam\nipv6_host = ::10\n"
           "[domain<pc>]\ndomain = example.com\nprefix = pc\ntype = AAAA\nipv6_host = ::\n",
       {"f.ini:12: error: [domain<nas>] is skipped: 'ipv6_host' is '2001:db8::10': its first 64 "
        "bits are not zero: it holds the host's own last 64 bits alone, e.g. "
        "'::211:32ff:fe12:3456'",
        "f.ini:16: error: [domain<cam>] is skipped: 'ipv6_host' is '::10': it is for AAAA records "
        "('type = AAAA'), the address of another host on this network",
        "f.ini:21: error: [domain<pc>] is skipped: 'ipv6_host' is '::': '::' is no host's "
        "identifier"}},
  };
  return cases;
}

TEST(CheckConfigTextTest, FindingsTable) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.what);
    const CheckReport report = CheckConfigText(c.text);
    EXPECT_THAT(Lines(report), ElementsAreArray(c.findings));
  }
}

TEST(CheckConfigTextTest, AgreesWithTheDaemonOnEveryCase) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.what);
    const CheckReport report = CheckConfigText(c.text);
    const Config config = DaemonConfig(c.text);
    EXPECT_EQ(report.HasErrors(),
              config.Empty() || DaemonSkipsAType(c.text) || DaemonCannotFindTheInterface(config) ||
                  DaemonSkipsAnEchoUrl(config) || DaemonSetsACommonValueAside(c.text, config));
    EXPECT_EQ(report.records, DaemonRecordNames(config));
  }
}

// Files made from a complete one (an A record and an AAAA record) by the mistakes of the table's
// cases, a few at a time, picked at random (from a fixed seed): the check's verdict and the
// daemon's agree on every one, and so do the records and their types.
TEST(CheckConfigTextTest, AgreesWithTheDaemonOnMixedMistakes) {
  // One slot per line: the right line first, then mistakes that may take its place.
  const std::vector<std::vector<std::string>> slots = {
      {"[common]", "[Common]", "  [ common ]  ", "\xEF\xBB\xBF[common]", "[comon]", "# [common]"},
      {"id = 1", "id =", "ID = 1", "id 5", "", "[domain<a>]"},
      {"token = t", "token =", "Token = t", "token \"\"", "tokne = t", "token = t ; x"},
      {"", "id = 2", "token =", "[common]", "[misc]"},
      {"", "ipv6_interface = eth0", "ipv6_interface = eth0/1", "ipv6_interface =", "type = AAAA",
       "ipv6_interface = eth0 ; LAN", "ipv4_interface = ppp0", "ipv4_interface = ppp0 # WAN",
       "ip_echo = https://a.example/", "ip_echo = http://a.example/",
       "ipv6_echo = https://a.example/ ; x"},
      {"[domain<a>]", "[domain <a>]", "[domain<>]", "[Domain<a>]", "[misc]", "[domain<a>"},
      {"domain = d", "domain =", "domian = d", "", "domain \"\""},
      {"prefix = p", "prefix = ", "Prefix = p", "prefix = www ; x", ""},
      {"", "prefix = q", "prefix =", "[domain<b>]"},
      {"", "type = A", "type = AAAA", "type =", "type = aaaa", "type = MX", "ipv6_host = ::10",
       "ipv6_host = 2001:db8::10"},
      {"", "line_id = 0", "record_id = 12", "line_id =", "line = 0"},
      {"[domain<b>]", "", "[common]", "[domain<a>]"},
      {"domain = e", "", "id = 3"},
      {"prefix = @", "", "prefix =", "token = u"},
      {"type = AAAA", "", "type = A", "type = \"\"", "type = AAA", "Type = AAAA", "type = A A",
       "ipv6_host = ::5"},
      {"", "line = 电信", "line =", "line_id = 10=0", "record_id = 7", "record_id = 7x"},
      {"", "[common]"},
      {"", "secret_id = s", "secret_id =", "Secret_id = s", "secret_id = s\rX-Injected: 1"},
      {"", "secret_key = k", "secret_key =", "site = dnspod.com", "site = dnspod.org",
       "secret_key = k-1"},
  };
  std::mt19937 random(20261216);
  std::bernoulli_distribution mistake(0.15);
  int counted = 0;    // files that set something up
  int with_aaaa = 0;  // files with an AAAA record that counts
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (const std::vector<std::string>& slot : slots) {
      std::size_t choice = 0;
      if (mistake(random)) {
        choice = std::uniform_int_distribution<std::size_t>(1, slot.size() - 1)(random);
      }
      std::string line = slot[choice];
      // A byte-order mark is one only at the very start.
      if (line.starts_with("\xEF\xBB\xBF") && !text.empty()) line.erase(0, 3);
      text += line + "\n";
    }
    SCOPED_TRACE(text);
    const CheckReport report = CheckConfigText(text);
    const Config config = DaemonConfig(text);
    ASSERT_EQ(report.HasErrors(), config.Empty() || DaemonSkipsAType(text) ||
                                      DaemonCannotFindTheInterface(config) ||
                                      DaemonSkipsAnEchoUrl(config));
    ASSERT_EQ(report.records, DaemonRecordNames(config));
    if (!config.Empty()) ++counted;
    if (config.HasRecords(RecordType::kAAAA)) ++with_aaaa;
  }
  EXPECT_GT(with_aaaa, 300);
  // Both verdicts come up often enough for the agreement to mean something.
  EXPECT_GT(counted, 300);
  EXPECT_LT(counted, 2700);
}

// The keys that the table calls required are ones the daemon needs: a complete configuration
// without any one of them stops counting, for the daemon and for the check alike.
TEST(KnownKeysTest, EveryRequiredKeyIsOneTheDaemonNeeds) {
  const std::string complete = std::string(kLogin) + kRecord;
  ASSERT_FALSE(DaemonConfig(complete).Empty());
  for (const KnownKey& key : KnownKeys()) {
    if (!key.required) continue;
    SCOPED_TRACE(std::string(key.name));
    const std::size_t at = complete.find("\n" + std::string(key.name) + " = ");
    ASSERT_NE(at, std::string::npos) << "kLogin and kRecord must set every required key";
    std::string without = complete;
    without.erase(at + 1, without.find('\n', at + 1) - at);
    EXPECT_TRUE(DaemonConfig(without).Empty());
    EXPECT_TRUE(CheckConfigText(without).HasErrors());
  }
}

// An A record and an AAAA record of one name are two records, each listed with its type.
TEST(CheckConfigTextTest, ListsEachRecordWithItsType) {
  const CheckReport report = CheckConfigText(std::string(kLogin) + kAaaaRecord + kRecord);
  EXPECT_THAT(report.findings, IsEmpty());
  EXPECT_THAT(report.records, ElementsAre("home.example.com (AAAA)", "home.example.com"));
  EXPECT_EQ(RecordsText("f.ini", report.records),
            "f.ini: 2 records: home.example.com (AAAA), home.example.com");

  // Records of one name and type on other lines, or of other ids, are told apart the same way.
  const CheckReport chosen = CheckConfigText(
      std::string(kLogin) + kRecord + "line = 电信\n" + kAaaaRecord + "line_id = 10=1\n" +
      "[domain<id>]\ndomain = example.com\nprefix = home\nrecord_id = 7\n");
  EXPECT_THAT(chosen.findings, IsEmpty());
  EXPECT_THAT(chosen.records,
              ElementsAre("home.example.com (line 电信)", "home.example.com (AAAA, line id 10=1)",
                          "home.example.com (record 7)"));
}

// The names the kernel takes for a network interface, and those it refuses: an error, since
// every lookup of the AAAA records' address would fail.
TEST(CheckConfigTextTest, Ipv6InterfaceMustBeAnInterfaceName) {
  struct Case {
    std::string written;  // the value as the file writes it
    std::string shown;    // as the finding shows it
    std::string reason;   // empty: no finding
  };
  const std::string kNoSuchBytes = "an interface name holds no '/', ':' or white space";
  const std::string kDots = "'.' and '..' name no interface";
  const Case cases[] = {
      {"eth0", "", ""},
      {"enp0s31f6", "", ""},
      {"wg-home", "", ""},
      {"br0.100", "", ""},
      {"abcdefghijklmno", "", ""},  // 15 bytes
      // Longer than an ID: it may be a secret pasted into the wrong key, and is not shown.
      {"abcdefghijklmnop", "16 characters, beginning 'abcd'",
       "it is 16 bytes long, and an interface name has at most 15"},
      {"\"eth0 \"", "'eth0 '", kNoSuchBytes},
      {"eth 0", "'eth 0'", kNoSuchBytes},
      {"eth0\t1", "'eth0\\u{0009}1'", kNoSuchBytes},
      {"eth0/1", "'eth0/1'", kNoSuchBytes},
      {"eth0:1", "'eth0:1'", kNoSuchBytes},
      {"\"eth0:lan port\"", "13 characters, beginning 'eth0'", kNoSuchBytes},
      {".", "'.'", kDots},
      {"..", "'..'", kDots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const CheckReport report =
        CheckConfigText(std::string(kLogin) + "ipv6_interface = " + c.written + "\n" + kAaaaRecord);
    EXPECT_EQ(report.HasErrors(), !c.reason.empty());
    if (c.reason.empty()) {
      EXPECT_THAT(report.findings, IsEmpty());
    } else {
      EXPECT_THAT(Lines(report),
                  ElementsAre("f.ini:4: error: 'ipv6_interface' cannot be the name of a network "
                              "interface (" +
                              c.shown + "): " + c.reason));
    }
  }
}

TEST(CheckConfigTextTest, NoFindingShowsTheToken) {
  const std::string secret = "5ecre7c0ffee5ecre7c0ffee5ecre7c0";
  const std::string texts[] = {
      "[common]\nid = 1\ntoken = " + secret + " ; mine\n" + kRecord,
      "[common]\nid = 1\nToken = " + secret + "\n" + kRecord,
      "[common]\nid = " + secret + "\ntoken = " + secret + "x\n" + kRecord,
      "[common]\nid = 1\ntoken = " + secret + "\ntoken = " + secret + "\n" + kRecord,
      "token = " + secret + "\n[Common]\ntoken = " + secret + "\n",
      // Pasted into the keys whose values the findings show.
      std::string(kLogin) + "site = " + secret + "\n" + kRecord,
      std::string(kLogin) + "site = " + secret + " ; mine\n" + kRecord,
      std::string(kLogin) + "ipv6_interface = " + secret + "\n" + kAaaaRecord,
      std::string(kLogin) + "ipv6_interface = " + secret + " # mine\n" + kAaaaRecord,
      "[common]\nsecret_id = " + secret + " ; mine\nsecret_key = " + secret + "\n" + kRecord,
      std::string(kLogin) + "id = " + secret + "\n" + kRecord,
      std::string(kLogin) + "heartbeat_url = http://u:" + secret + "@h/" + secret + "\n" + kRecord,
      std::string(kLogin) + "heartbeat_fail_url = https://h/" + secret + " ; x\n" + kRecord,
      std::string(kLogin) + "recheck = " + secret + "\n" + kRecord,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const CheckReport report = CheckConfigText(text);
    ASSERT_THAT(report.findings, Not(IsEmpty()));
    for (const CheckFinding& finding : report.findings) {
      EXPECT_THAT(finding.message, Not(HasSubstr(secret.substr(3, 4))));
    }
  }
}

TEST(CheckConfigTextTest, NamesAndValuesAreShownPrintable) {
  const CheckReport report = CheckConfigText(std::string(kLogin) + kRecord + "[x\x1b[2J\xff]\n");
  EXPECT_THAT(Lines(report),
              ElementsAre("f.ini:7: warning: [x\\u{001B}[2J\\xFF] is ignored: vantrel reads only "
                          "[common] and [domain<LABEL>] sections"));
}

TEST(CheckConfigFileTest, AFileThatCannotBeReadIsOneErrorWithThePlatformsReason) {
  const TempDir dir;
  const std::string missing = (dir.path() / "missing.ini").string();
  EXPECT_THAT(Lines(CheckConfigFile(missing)),
              ElementsAre("f.ini: error: cannot read the file: No such file or directory"));
  EXPECT_THAT(Lines(CheckConfigFile(dir.path().string())),
              ElementsAre("f.ini: error: cannot read the file: Is a directory"));
  EXPECT_TRUE(CheckConfigFile(missing).HasErrors());
}

TEST(CheckConfigFileTest, AFileOnlyRootMayReadIsPermissionDeniedForOthers) {
  const TempDir dir;
  const std::string path = dir.WriteFile("vantrel.ini", std::string(kLogin) + kRecord);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const std::vector<std::string> expected = {
      "f.ini: error: cannot read the file: Permission denied"};
  if (::geteuid() != 0) {
    EXPECT_EQ(Lines(CheckConfigFile(path)), expected);
    return;
  }
  // Root reads any file: the check runs as nobody, in a child of its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                         ::setresuid(65534, 65534, 65534) == 0;
    ::_exit(!dropped ? 2 : Lines(CheckConfigFile(path)) == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: other findings, 2: could not become nobody";
}

TEST(CheckConfigFileTest, WarnsAboutAFileOrFolderOpenToOthers) {
  const TempDir dir;
  const std::string folder = (dir.path() / "etc").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = dir.WriteFile("etc/vantrel.ini", std::string(kLogin) + kRecord);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  CheckReport report = CheckConfigFile(path);
  EXPECT_THAT(report.findings, IsEmpty());
  EXPECT_THAT(report.records, ElementsAre("home.example.com"));

  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  report = CheckConfigFile(path);
  EXPECT_FALSE(report.HasErrors());
  EXPECT_THAT(
      Lines(report),
      ElementsAre("f.ini: warning: others than its owner have access to this file (mode "
                  "0640), which holds the token: chmod 600 " +
                      path,
                  "f.ini: warning: the folder " + folder +
                      " is open to others than its owner (mode 0755): chmod 700 " + folder));
}

TEST(FindingTextTest, CompilerStyleWithColourOnlyWhenAsked) {
  const CheckFinding error{CheckFinding::Severity::kError, 3, "no 'token' in [common]"};
  const CheckFinding warning{CheckFinding::Severity::kWarning, 0, "mode 0644"};
  EXPECT_EQ(FindingText("/etc/vantrel/vantrel.ini", error, false),
            "/etc/vantrel/vantrel.ini:3: error: no 'token' in [common]");
  EXPECT_EQ(FindingText("a.ini", warning, false), "a.ini: warning: mode 0644");
  EXPECT_EQ(FindingText("a.ini", error, true),
            "\033[1ma.ini:3:\033[0m \033[1;31merror:\033[0m no 'token' in [common]");
  EXPECT_EQ(FindingText("a.ini", warning, true),
            "\033[1ma.ini:\033[0m \033[1;35mwarning:\033[0m mode 0644");
}

TEST(RecordsTextTest, CountAndNames) {
  EXPECT_EQ(RecordsText("a.ini", {"home.example.com"}), "a.ini: 1 record: home.example.com");
  EXPECT_EQ(RecordsText("a.ini", {"home.example.com", "@.example.net"}),
            "a.ini: 2 records: home.example.com, @.example.net");
}

}  // namespace
}  // namespace vantrel
