// How the INI reader takes one line: the rules that IniDocument applies to every line, open to
// anyone who must see a file exactly as the document does (the configuration check names the
// line of each finding).
//
// Pure functions of their input; safe to call from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel {

struct IniLine {
  enum class Kind {
    kShort,    // fewer than three characters once trimmed (blank lines too): skipped
    kComment,  // starts with '#' or ';': skipped
    kHeader,   // "[name]" with a non-empty name: opens or reopens section `name`
    kEntry,    // "key = value", or "key value" when the line has no '=': sets `name`
    kIgnored,  // none of these ("[ ]", no separator, an empty key): skipped
  };
  Kind kind = Kind::kShort;
  std::string_view name;   // kHeader: the section's name; kEntry: the key; both trimmed
  std::string_view value;  // kEntry: the value, trimmed and without its quotes
  bool quoted = false;     // kEntry: the value was written between a pair of quotes
  std::string_view text;   // the whole line as trimmed
};

// True when `value` has at least two bytes and begins and ends with the same quote character:
// double quote, single quote or backtick. The one quoting rule of reading and rendering.
bool IsQuotedIniValue(std::string_view value);

// Reads `line` (one line of the file, without its "\n"; a "\r" before it is white space). The
// views point into `line`. White space is trimmed as TrimSpace does; a value written between a
// matching pair of quotes ('"', '\'' or '`') keeps what is inside them as it is.
IniLine ReadIniLine(std::string_view line);

// Calls `visit(number, line)` for every line of `text`, numbered from 1. Lines end at "\n" only;
// text after the last "\n" is one more line, so an empty text has one empty line.
template <typename Visit>
void ForEachIniLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    visit(++number, text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace vantrel
