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

struct Config {
  std::string LoginToken;                // "<id>,<token>", or empty when either is missing
  std::vector<DomainConfig> DomainList;  // in order of first appearance in the file

  // True when there is nothing to do: no login or no record.
  bool Empty() const { return LoginToken.empty() || DomainList.empty(); }
};

// Loads the configuration at `path`. Never fails: a missing or unreadable file gives an empty
// Config, which the program treats as "nothing configured".
Config GetIniConfig(const std::string& path);

// The Config that the document `ini` describes: GetIniConfig once the file has been read. The
// configuration check (config/check/) judges a file through this very function.
Config ConfigFromDocument(const IniDocument& ini);

}  // namespace vantrel
