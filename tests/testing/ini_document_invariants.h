// Checks of what must hold for every IniDocument after a parse, whatever the input. They see the
// document as the program does, through its lookups (GetNames, GetNameKeys, GetString).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/ini_document.h"

namespace vantrel::testing {

// The implicit section's name, as ini/ini_document.h documents it.
inline constexpr char kImplicitSection[] = "BuiltCommon";

// Success when the document's lookups agree with each other:
// - a new (or never successfully loaded) document lists no section, and nothing in the implicit
//   section;
// - otherwise the implicit section is listed first, every section once, and every section's
//   keys once each;
// - a pattern that every name matches lists the same names and keys as the empty pattern;
// - the empty section name looks up the implicit section;
// - a key that a section does not list has no value there (probed with every key that any
//   section lists).
::testing::AssertionResult HoldsDocumentInvariants(const IniDocument& doc);

// A new document loaded from `text`; the invariants are checked (as a test failure).
IniDocument ParseChecked(std::string_view text);

// The document's sections in order, each with its keys in order and their values: everything a
// reader of the document can observe, in one comparable value.
using SectionContents = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
std::vector<SectionContents> Contents(const IniDocument& doc);

}  // namespace vantrel::testing
