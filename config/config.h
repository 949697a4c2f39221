// vantrel's configuration: the command line (one option, -c) and the INI file it names.
#pragma once

#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/relative_file.h"

namespace vantrel {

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

}  // namespace vantrel
