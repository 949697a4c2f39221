#include "config/check/line_rules.h"

#include <string>

#include "config/check/message_parts.h"
#include "ini/ini_line.h"

namespace vantrel {

namespace {

using Severity = CheckFinding::Severity;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// A byte-order mark is no white space to the reader: it sticks to the first line.
std::string_view CheckByteOrderMark(std::string_view text, Findings& findings) {
  if (!text.starts_with(kByteOrderMark)) return {};
  std::string_view first = text.substr(kByteOrderMark.size());
  first = first.substr(0, first.find('\n'));
  const IniLine line = ReadIniLine(first);
  std::string_view hidden_header;
  std::string message = "a byte-order mark starts the file and ";
  if (line.kind == IniLine::Kind::kHeader) {
    hidden_header = line.name;
    message += "hides the section header " + SectionHeader(line.name) + " on this line";
  } else {
    message += "becomes part of this line";
  }
  findings.Add(Severity::kWarning, 1,
               message + "; save the file as UTF-8 without a byte-order mark");
  return hidden_header;
}

void CheckUnreadLines(const SeenFile& file, Findings& findings) {
  for (const auto& [line, text] : file.ignored) {
    if (findings.Explained(line)) continue;
    std::string message;
    if (text.starts_with('[') && text.ends_with(']')) {
      message = "this section header has no name and is not read";
    } else if (text.starts_with('[')) {
      message = "this line is no section header: it does not end in ']'";
    } else {
      message = "this line is not read: it is no section header, comment or 'key = value'";
    }
    findings.Add(Severity::kWarning, line, message);
  }
}

}  // namespace vantrel
