#include "service/choice_note.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "service/update_run.h"
#include "support/printable.h"

namespace vantrel {

namespace {

// The most entries a note lists, and the most characters of each.
constexpr std::size_t kShownEntries = 10;
constexpr std::size_t kShownEntryChars = 32;

std::string shown(const std::string& text) { return PrintableText(text, kShownEntryChars); }

// "a, b, c", each entry once, in order; more than kShownEntries end in ", ...".
std::string listed(const std::vector<std::string>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == kShownEntries) return text + ", ...";
    if (i > 0) text += ", ";
    text += shown(entries[i]);
  }
  return text;
}

std::string_view what(RunOutcome::RecordReport::Result result) {
  using Result = RunOutcome::RecordReport::Result;
  switch (result) {
    case Result::kSet:
      return "was changed";
    case Result::kWouldSet:
      return "would be changed";
    case Result::kHeld:
      return "already holds the address";
    case Result::kFailed:
      break;
  }
  return "failed";
}

}  // namespace

std::string ChoiceNote(const DomainConfig& record, const FoundRecord& found,
                       RunOutcome::RecordReport::Result result) {
  if (!record.RecordId.empty() || found.alike.size() < 2) return {};
  const std::string name = RecordName(record);
  const std::string type = RecordTypeName(record.Type);
  const bool line_chosen = !record.Line.empty() || !record.LineId.empty();
  std::vector<std::string> lines;
  std::vector<std::string> ids_on_line;  // of the records on the found record's line
  for (const RecordPlace& place : found.alike) {
    if (std::find(lines.begin(), lines.end(), place.line) == lines.end()) {
      lines.push_back(place.line);
    }
    if (place.line == found.line) ids_on_line.push_back(place.id);
  }
  if (!line_chosen && lines.size() > 1) {
    return name + " has " + std::to_string(found.alike.size()) + " " + type + " records (lines " +
           listed(lines) + "); the first listed, on " + shown(found.line) + ", " +
           std::string(what(result)) + "; set line = to choose";
  }
  if (ids_on_line.size() < 2) return {};
  return name + " has " + std::to_string(ids_on_line.size()) + " " + type + " records on " +
         shown(found.line) + " (ids " + listed(ids_on_line) + "); the first listed there, " +
         shown(found.id) + ", " + std::string(what(result)) + "; set record_id = to choose";
}

}  // namespace vantrel
