// How far a name is from the names vantrel knows: for the "did you mean" hints of the
// configuration check (keys, sections, record types) and of vantrelctl's command line (commands).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vantrel {

// The number of single-byte edits (insertion, deletion, substitution, or a swap of two
// neighbouring bytes) that turn `a` into `b`, ASCII letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// True when `a` and `b` differ, but only in the case of ASCII letters ("Token", "token").
bool DiffersOnlyInCase(std::string_view a, std::string_view b);

// The candidate that `name` most likely misspells: one that differs only in case, else the one
// at the smallest EditDistance when that is at most 1 for a candidate of up to three bytes and
// at most 2 for a longer one (the first such candidate on a tie). Empty when none is that close.
std::string_view NearestName(std::string_view name, std::span<const std::string_view> candidates);

}  // namespace vantrel
