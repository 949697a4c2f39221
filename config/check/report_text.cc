#include "config/check/report_text.h"

#include <cstdint>
#include <utility>

#include "config/check/config_check.h"
#include "config/shown_text.h"

namespace vantrel {

std::vector<std::string> CountedRecordNames(const Config& config) {
  std::vector<std::string> names;
  for (const DomainConfig& record : config.DomainList) {
    std::string name = ShownText(record.Prefix + "." + record.Domain, SIZE_MAX);
    // What tells apart records of one name and type: "(AAAA)", "(line 电信)", "(AAAA, record 7)".
    std::string details;
    if (record.Type != RecordType::kA) details = RecordTypeName(record.Type);
    const auto detail = [&details](std::string_view what, const std::string& value) {
      if (value.empty()) return;
      if (!details.empty()) details += ", ";
      details += what;
      details += ShownText(value);
    };
    detail("line ", record.Line);
    detail("line id ", record.LineId);
    detail("record ", record.RecordId);
    if (!details.empty()) {
      name += " (";
      name += details;
      name += ")";
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string FindingText(std::string_view file, const CheckFinding& finding, bool colour) {
  std::string location = ShownText(file, SIZE_MAX);
  if (finding.line > 0) {
    location += ':';  // piece by piece: GCC 12's -Wrestrict misfires on ":" + string here
    location += std::to_string(finding.line);
  }
  location += ":";
  const bool error = finding.severity == CheckFinding::Severity::kError;
  const std::string label = error ? "error:" : "warning:";
  if (!colour) return location + " " + label + " " + finding.message;
  return "\033[1m" + location + "\033[0m " + (error ? "\033[1;31m" : "\033[1;35m") + label +
         "\033[0m " + finding.message;
}

std::string RecordsText(std::string_view file, const std::vector<std::string>& records) {
  std::string text = ShownText(file, SIZE_MAX) + ": " + std::to_string(records.size()) +
                     (records.size() == 1 ? " record" : " records");
  for (std::size_t i = 0; i < records.size(); ++i) text += (i == 0 ? ": " : ", ") + records[i];
  return text;
}

}  // namespace vantrel
