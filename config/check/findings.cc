#include "config/check/findings.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vantrel {

void Findings::Add(CheckFinding::Severity severity, int line, std::string message) {
  findings_.push_back(CheckFinding{severity, line, std::move(message)});
  if (line > 0) explained_.insert(line);
}

bool Findings::HasError() const { return HoldsError(findings_); }

bool HoldsError(std::span<const CheckFinding> findings) {
  return std::any_of(findings.begin(), findings.end(), [](const CheckFinding& f) {
    return f.severity == CheckFinding::Severity::kError;
  });
}

void SortFindings(std::vector<CheckFinding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const CheckFinding& a, const CheckFinding& b) {
                     return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
                   });
}

bool CheckReport::HasErrors() const { return HoldsError(findings); }

}  // namespace vantrel
