#include "provider/record_chooser.h"

#include <algorithm>
#include <cstddef>

namespace vantrel {

namespace {

// The most entries a "there" list names; more end in ", ...".
constexpr std::size_t kShownEntries = 10;

// " (what there: a, b, c)" with each entry once, in order.
std::string thereList(std::string_view what, const std::vector<std::string>& entries) {
  std::vector<std::string> shown;
  for (const std::string& entry : entries) {
    if (std::find(shown.begin(), shown.end(), entry) == shown.end()) shown.push_back(entry);
  }
  std::string text = " (";
  text += what;
  text += " there: ";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i == kShownEntries) {
      text += ", ...";
      break;
    }
    if (i > 0) text += ", ";
    text += shown[i];
  }
  text += ")";
  return text;
}

}  // namespace

RecordChooser::RecordChooser(const std::string& domain, const std::string& name,
                             const std::string& type, const RecordChoice& choice)
    : domain_(domain), name_(name), type_(type), choice_(choice) {}

bool RecordChooser::meant(std::string_view id, std::string_view line,
                          std::string_view line_id) const {
  if (!choice_.record_id.empty()) return id == choice_.record_id;
  if (!choice_.line_id.empty()) return line_id == choice_.line_id;
  if (!choice_.line.empty()) return line == choice_.line;
  return true;
}

bool RecordChooser::Offer(std::string_view id, std::string_view name, std::string_view type,
                          std::string_view line, std::string_view line_id) {
  if (name != name_ || type != type_) return false;
  if (!id.empty()) {
    alike_.push_back({std::string(id), std::string(line)});
    line_ids_.emplace_back(line_id);
  } else if (!choice_.Empty()) {
    return false;  // no line or id names a record that no change can name
  }
  if (decided_ || !meant(id, line, line_id)) return false;
  decided_ = true;
  return !id.empty();
}

FoundRecord RecordChooser::Found(FoundRecord record) const {
  record.alike = alike_;
  return record;
}

std::string RecordChooser::NotFoundMessage(std::string_view otherwise) const {
  std::string message = "record not found: no " + type_ + " record named " + name_;
  if (!choice_.record_id.empty()) {
    message += " with id " + choice_.record_id;
  } else if (!choice_.line_id.empty()) {
    message += " on line id " + choice_.line_id;
  } else if (!choice_.line.empty()) {
    message += " on line " + choice_.line;
  }
  message += " in " + domain_;
  if (choice_.Empty() || alike_.empty()) return message + std::string(otherwise);
  std::vector<std::string> entries;
  if (!choice_.record_id.empty()) {
    for (const RecordPlace& place : alike_) entries.push_back(place.id + " on " + place.line);
    return message + thereList("ids", entries);
  }
  if (!choice_.line_id.empty()) return message + thereList("line ids", line_ids_);
  for (const RecordPlace& place : alike_) entries.push_back(place.line);
  return message + thereList("lines", entries);
}

}  // namespace vantrel
