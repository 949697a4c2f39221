#include "ini/name_pattern.h"

#include <re2/re2.h>

#include "support/utf8.h"

namespace vantrel {

NamePattern::NamePattern(std::string_view pattern) {
  RE2::Options options;           // UTF-8, "." stops at "\n", "^"/"$" at the ends of the text
  options.set_log_errors(false);  // a bad pattern is an ordinary outcome here, not a fault
  auto re = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (re->ok()) re_ = std::move(re);
}

NamePattern::~NamePattern() = default;

bool NamePattern::FindsMatchIn(std::string_view name) const {
  if (re_ == nullptr) return false;
  // RE2 does not read an invalid byte as a character ("." would not match it); as U+FFFD it is
  // exactly one character, which is how names are read.
  const std::string subject = ToValidUtf8(name);
  return RE2::PartialMatch(re2::StringPiece(subject.data(), subject.size()), *re_);
}

}  // namespace vantrel
