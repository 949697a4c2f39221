// The rules for the record sections ([domain<LABEL>]): the keys a record needs, its type, the
// sections that look meant as records but are not, and a file in which no record counts.
#pragma once

#include <vector>

#include "config/check/findings.h"
#include "config/check/seen_file.h"
#include "config/config.h"
#include "ini/name_pattern.h"

namespace vantrel {

// The header lines of the sections meant as records that do not count, in file order.
class RecordsNotCounted {
 public:
  void Add(int header_line) {
    if (lines_.empty() || lines_.back() != header_line) lines_.push_back(header_line);
  }
  const std::vector<int>& Lines() const { return lines_; }

 private:
  std::vector<int> lines_;
};

// A section whose name makes it a record section: skipped for a missing key or a type the
// daemon does not know, and its keys.
void CheckRecordSection(const SeenFile& file, const SeenSection& section, Findings& findings,
                        RecordsNotCounted& not_counted);

// A section that the daemon skips, neither [common] nor like it nor a record section (`record`
// is the daemon's pattern of their names): one that looks meant as a record section, or any
// other.
void CheckUnreadSection(const SeenSection& section, const NamePattern& record, Findings& findings,
                        RecordsNotCounted& not_counted);

// The error of a file in which no record counts (`config` is what the daemon made of it), naming
// the sections that look like records.
void CheckSomeRecordCounts(const Config& config, const RecordsNotCounted& not_counted,
                           Findings& findings);

}  // namespace vantrel
