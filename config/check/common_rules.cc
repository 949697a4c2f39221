#include "config/check/common_rules.h"

#include <optional>
#include <string>

#include "config/check/key_rules.h"
#include "config/check/known_keys.h"
#include "config/check/message_parts.h"
#include "config/near_miss.h"
#include "config/shown_text.h"
#include "support/utf8.h"

namespace vantrel {

namespace {

using Severity = CheckFinding::Severity;

// The daemon takes an API key only when both halves are made of what Tencent Cloud makes them
// of (IsApiKeyText). Where the first other character stands, and which it is unless the key
// is the secret one.
void checkApiKeyText(const SeenSection& common, Findings& findings) {
  for (const std::string_view name : {"secret_id", "secret_key"}) {
    const SeenKey* key = common.Find(name);
    if (key == nullptr || key->value.empty() || IsApiKeyText(key->value)) continue;
    std::size_t chars = 0;
    std::size_t at = 0;
    std::string other;
    for (std::size_t pos = 0; pos < key->value.size(); ++chars) {
      const std::size_t length = DecodeUtf8(key->value, pos).length;
      const std::string_view c = key->value.substr(pos, length);
      if (other.empty() && !IsApiKeyText(c)) {
        at = chars + 1;
        other = ShownText(c);
      }
      pos += length;
    }
    const bool secret = FindKnownKey(SectionKind::kCommon, name)->secret;
    findings.Add(
        Severity::kError, key->line,
        InQuotes(name) + " holds " +
            (secret ? std::string("a character other than a letter or digit") : "'" + other + "'") +
            " (character " + std::to_string(at) + " of " + std::to_string(chars) +
            "), so there is no login: Tencent Cloud makes the SecretId and the SecretKey "
            "of letters and digits");
  }
}

void addNoLogin(const MissingKey& missing, std::string_view name, Findings& findings) {
  findings.Add(
      Severity::kError, missing.line,
      (missing.empty ? InQuotes(name) + " is empty" : "no " + InQuotes(name) + " in [common]") +
          ", so there is no login" + missing.detail);
}

// The login is id and token, or a Tencent Cloud API key (secret_id and secret_key); the
// missing half of the kind the file has started on is the error.
void checkLogin(const SeenFile& file, const SeenSection& common, const Config& config,
                Findings& findings) {
  const bool key_started =
      common.Find("secret_id") != nullptr || common.Find("secret_key") != nullptr;
  const bool token_started = common.Find("id") != nullptr || common.Find("token") != nullptr;
  if (config.UsesToken() && !config.SecretId.empty() && !config.SecretKey.empty()) {
    findings.Add(Severity::kWarning, common.Find("secret_id")->line,
                 "the API key ('secret_id', 'secret_key') is ignored: 'id' and 'token' are used");
  }
  if (const SeenKey* site = common.Find("site");
      site != nullptr && config.Site == DnspodSite::kUnknown) {
    findings.Add(Severity::kError, site->line,
                 "'site' is " + ShownValue(site->value) +
                     ", so there is no login: vantrel knows '" + kSiteChina + "' and '" +
                     kSiteInternational + "'");
  }
  if (!config.UsesToken()) checkApiKeyText(common, findings);
  if (key_started && !token_started) {
    for (const std::string_view name : {"secret_id", "secret_key"}) {
      if (const std::optional<MissingKey> missing =
              FindMissingKey(file, common, name, SectionKind::kCommon)) {
        addNoLogin(*missing, name, findings);
      }
    }
    return;
  }
  for (const KnownKey& known : KnownKeys()) {
    if (known.section != SectionKind::kCommon || !known.required) continue;
    if (const std::optional<MissingKey> missing =
            FindMissingKey(file, common, known.name, SectionKind::kCommon)) {
      addNoLogin(*missing, known.name, findings);
    }
  }
}

// An echo list serves its family's records when no interface does.
void checkEchoLists(const SeenSection& common, const Config& config, Findings& findings) {
  struct Family {
    std::string_view list;
    std::string_view interface;
    bool interface_set;
    RecordType type;
  };
  const Family families[] = {
      {"ip_echo", "ipv4_interface", !config.Ipv4Interface.empty(), RecordType::kA},
      {"ipv6_echo", "ipv6_interface", !config.Ipv6Interface.empty(), RecordType::kAAAA},
  };
  for (const Family& family : families) {
    const SeenKey* list = common.Find(family.list);
    if (list == nullptr || SplitEchoList(list->value).empty()) continue;
    std::string why;
    if (!config.HasRecords(family.type)) {
      why = std::string("no ") + RecordTypeName(family.type) + " record counts";
    } else if (family.interface_set) {
      why = InQuotes(family.interface) + " gives the address of the " +
            RecordTypeName(family.type) + " records";
    } else {
      continue;
    }
    findings.Add(Severity::kWarning, list->line, InQuotes(family.list) + " is not used: " + why);
  }
}

// Each interface serves the records of its family alone.
void checkInterfaces(const SeenSection& common, const Config& config, Findings& findings) {
  const SeenKey* ipv6 = common.Find("ipv6_interface");
  if (ipv6 != nullptr && !ipv6->value.empty() && !config.HasRecords(RecordType::kAAAA)) {
    findings.Add(Severity::kWarning, ipv6->line,
                 "'ipv6_interface' is not used: no AAAA record counts (a " +
                     std::string(kRecordSectionForm) + " section with 'type = AAAA')");
  }
  const SeenKey* ipv4 = common.Find("ipv4_interface");
  if (ipv4 != nullptr && !ipv4->value.empty() && !config.HasRecords(RecordType::kA)) {
    findings.Add(Severity::kWarning, ipv4->line,
                 "'ipv4_interface' is not used: no A record counts (a " +
                     std::string(kRecordSectionForm) + " section with no 'type' or 'type = A')");
  }
}

}  // namespace

bool LooksLikeCommon(std::string_view name) {
  const std::string_view common[] = {kCommonSection};
  return !NearestName(name, common).empty();
}

void CheckCommonSection(const SeenFile& file, const SeenSection& common, const Config& config,
                        Findings& findings) {
  checkLogin(file, common, config, findings);
  CheckKeys(common, SectionKind::kCommon, findings);
  checkInterfaces(common, config, findings);
  checkEchoLists(common, config, findings);
}

void CheckLoginFound(const SeenSection* common, std::span<const SeenSection* const> look_alikes,
                     std::string_view hidden_header, const Config& config, Findings& findings) {
  const std::string_view common_name[] = {kCommonSection};
  if (common == nullptr) {
    std::string message = "no [common] section, so there is no login";
    int line = 0;
    if (!look_alikes.empty()) {
      const SeenSection& look = *look_alikes.front();
      line = look.line;
      message += ": " + SectionHeader(look.name) + " is not read" +
                 NearMissHint(look.name, common_name, "section", true);
    } else if (hidden_header == kCommonSection) {
      line = 1;
      message += ": the byte-order mark hides its header on this line";
    } else {
      message +=
          ": " + KeyList(RequiredKeyNames(SectionKind::kCommon)) + " go under a [common] header";
    }
    findings.Add(Severity::kError, line, message);
  }
  // [common] sections that differ in case or spelling, beside the one that counts.
  for (std::size_t i = common == nullptr ? 1 : 0; i < look_alikes.size(); ++i) {
    const SeenSection& look = *look_alikes[i];
    findings.Add(Severity::kWarning, look.line,
                 SectionHeader(look.name) + " is ignored" +
                     NearMissHint(look.name, common_name, "section", true));
  }
  // The daemon's own verdict decides; the findings above say why.
  if (!config.HasLogin() && !findings.HasError()) {
    findings.Add(Severity::kError, 0,
                 "there is no login: [common] needs " +
                     KeyList(RequiredKeyNames(SectionKind::kCommon)) +
                     ", or 'secret_id' and 'secret_key'");
  }
}

}  // namespace vantrel
