// The report as vantrelctl prints it: each finding in a compiler's style (FindingText) and the
// summary of the records that count (RecordsText), both declared in config_check.h, and the
// names that summary lists.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"

namespace vantrel {

// The records of `config` in the daemon's order, named as its log lines name them
// ("home.example.com", "home.example.com (AAAA)"), made printable: CheckReport::records.
std::vector<std::string> CountedRecordNames(const Config& config);

}  // namespace vantrel
