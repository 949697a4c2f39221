#include "config/check/config_check.h"

#include <vector>

#include "config/check/common_rules.h"
#include "config/check/file_access.h"
#include "config/check/findings.h"
#include "config/check/key_rules.h"
#include "config/check/line_rules.h"
#include "config/check/record_rules.h"
#include "config/check/report_text.h"
#include "config/check/seen_file.h"
#include "config/config.h"
#include "ini/ini_document.h"
#include "ini/name_pattern.h"
#include "ini/read_file.h"

namespace vantrel {

// The rules run in the order in which their findings must come within one line, and a later
// rule keeps quiet about a line that an earlier one explained: the byte-order mark first, then
// each section as the reader met it, then what only the whole file shows.
CheckReport CheckConfigText(std::string_view text) {
  const SeenFile file = WalkConfigText(text);
  IniDocument document;
  document.LoadText(text);
  const Config config = ConfigFromDocument(document);
  const NamePattern record(kRecordSectionPattern);  // the daemon's record sections

  Findings findings;
  const std::string_view hidden_header = CheckByteOrderMark(text, findings);
  const SeenSection* common = nullptr;
  std::vector<const SeenSection*> common_look_alikes;
  RecordsNotCounted not_counted;
  for (const SeenSection& section : file.sections) {
    if (section.line == 0) {
      CheckKeysBeforeAnyHeader(section, findings);
    } else if (section.name == kCommonSection) {
      common = &section;
    } else if (record.FindsMatchIn(section.name)) {
      CheckRecordSection(file, section, findings, not_counted);
    } else if (LooksLikeCommon(section.name)) {
      // Said once the whole file has been seen: an error when there is no [common] at all.
      common_look_alikes.push_back(&section);
    } else {
      CheckUnreadSection(section, record, findings, not_counted);
    }
  }
  if (common != nullptr) CheckCommonSection(file, *common, config, findings);
  CheckLoginFound(common, common_look_alikes, hidden_header, config, findings);
  CheckSomeRecordCounts(config, not_counted, findings);
  CheckUnreadLines(file, findings);

  CheckReport report{findings.Take(), CountedRecordNames(config)};
  SortFindings(report.findings);
  return report;
}

CheckReport CheckConfigFile(const std::string& path) {
  // The daemon's own read (IniDocument::LoadFile is this and LoadText).
  const Result<std::string> content = ReadWholeFile(path);
  if (!content.error.ok()) {
    return CheckReport{
        {{CheckFinding::Severity::kError, 0, "cannot read the file: " + content.error.Message()}},
        {}};
  }
  CheckReport report = CheckConfigText(content.value);
  CheckAccess(path, report.findings);
  SortFindings(report.findings);
  return report;
}

}  // namespace vantrel
