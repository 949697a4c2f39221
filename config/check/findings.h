// The findings of one check as its rules make them, in the order found, with the lines that
// already have one: a later rule says nothing more about a line an earlier one explained.
#pragma once

#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "config/check/config_check.h"

namespace vantrel {

class Findings {
 public:
  void Add(CheckFinding::Severity severity, int line, std::string message);
  // True when a finding names `line` (never for 0, the file as a whole).
  bool Explained(int line) const { return explained_.contains(line); }
  bool HasError() const;
  std::vector<CheckFinding> Take() { return std::move(findings_); }

 private:
  std::vector<CheckFinding> findings_;
  std::set<int> explained_;
};

// True when one of `findings` is an error.
bool HoldsError(std::span<const CheckFinding> findings);

// Orders `findings` as CheckReport holds them: by line, the findings about the whole file last,
// in the order found within one line.
void SortFindings(std::vector<CheckFinding>& findings);

}  // namespace vantrel
