// The configuration file as the daemon's reader walks it, line by line (ReadIniLine), with the
// line of every header and key: what the check's rules look at to name the line of a finding.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// One key as the reader met it.
struct SeenKey {
  std::string_view name;
  std::string_view value;
  bool quoted = false;
  int line = 0;
};

// One section as the reader met it: its first header and its keys, in the reader's own order.
struct SeenSection {
  std::string_view name;         // empty for the part before any header
  int line = 0;                  // the first header's line; 0 for the part before any header
  std::vector<SeenKey> keys;     // first occurrences: the ones the reader keeps
  std::vector<SeenKey> repeats;  // later occurrences, which the reader ignores
  std::map<std::string_view, std::size_t> positions;  // key -> its place in `keys`

  const SeenKey* Find(std::string_view key) const {
    const auto it = positions.find(key);
    return it == positions.end() ? nullptr : &keys[it->second];
  }
};

// The file as the reader walks it, with the line of everything it meets.
struct SeenFile {
  std::vector<SeenSection> sections;                      // [0] is the part before any header
  std::vector<std::pair<int, std::string_view>> ignored;  // lines the reader skips, trimmed
};

// Walks `text` as IniDocument reads it: a section named twice is one section, a key set twice
// counts the first time. The views point into `text`.
SeenFile WalkConfigText(std::string_view text);

}  // namespace vantrel
