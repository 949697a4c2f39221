// Checks of what must hold for every IniDocument after a parse, whatever the input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/ini_document.h"

namespace vantrel::testing {

// Success when the document's parsed state is consistent:
// - a new (or never successfully loaded) document has no sections at all;
// - otherwise nameList starts with commonField, holds each name once, and names exactly the
//   sections of dataMap;
// - dataKeyList has an entry exactly for the sections that received keys, and that entry lists
//   the section's keys once each.
::testing::AssertionResult HoldsDocumentInvariants(const IniDocument& doc);

// A new document loaded from `text`; the invariants are checked (as a test failure).
IniDocument ParseChecked(std::string_view text);

// The document's sections in nameList order, each with its keys in dataKeyList order and their
// values: everything a reader of the document can observe, in one comparable value.
using SectionContents = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
std::vector<SectionContents> Contents(const IniDocument& doc);

}  // namespace vantrel::testing
