// NamePattern: the one place where section and key names meet regular expressions (RE2 syntax).
//
// A name is read as UTF-8 in which every byte that does not begin a valid sequence is one
// character of its own. "^" and "$" match only at the ends of the whole name, and "." matches
// any character except a newline (a carriage return included). An invalid pattern is not an
// error: it simply matches nothing.
//
// Immutable once built; safe to share between threads.
#pragma once

#include <memory>
#include <string_view>

namespace re2 {
class RE2;
}  // namespace re2

namespace vantrel {

class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);
  ~NamePattern();
  NamePattern(const NamePattern&) = delete;
  NamePattern& operator=(const NamePattern&) = delete;

  // True when the pattern matches anywhere in `name` (unanchored search); always false for an
  // invalid pattern.
  bool FindsMatchIn(std::string_view name) const;

 private:
  std::unique_ptr<re2::RE2> re_;  // null when the pattern did not compile
};

}  // namespace vantrel
