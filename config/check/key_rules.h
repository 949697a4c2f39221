// The rules for the keys of any section: keys the daemon does not read there, keys set again,
// values that break a key's rule (known_keys.h) or end in what looks like a comment, and
// required keys that do not count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/check/findings.h"
#include "config/check/known_keys.h"
#include "config/check/seen_file.h"

namespace vantrel {

// Why a required key of a section does not count.
struct MissingKey {
  int line = 0;        // the line to point at
  bool empty = false;  // the key is there, with an empty value (else it is absent)
  std::string detail;  // what more there is to say, starting with "," or ";", or empty
};

// Why the required key `name` of `section` (a section of `kind` in `file`) does not count, or
// nothing when it does: empty while a later line sets it again, absent while a key not read
// there is close to its name or it stands before any section header.
std::optional<MissingKey> FindMissingKey(const SeenFile& file, const SeenSection& section,
                                         std::string_view name, SectionKind kind);

// The keys of `section`, a section of `kind` that the daemon reads: unknown ones, repeated
// ones, and the values of known ones.
void CheckKeys(const SeenSection& section, SectionKind kind, Findings& findings);

// The keys before any section header, which the daemon never reads.
void CheckKeysBeforeAnyHeader(const SeenSection& section, Findings& findings);

}  // namespace vantrel
