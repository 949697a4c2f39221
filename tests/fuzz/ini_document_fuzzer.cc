// Parses arbitrary text, renders it and parses the rendering again. Both documents must keep
// the reader's invariants, and the second must have the same sections and keys in the same
// order, with the same values except where a value carries white space at an end that
// rendering does not protect (only RE2's \s gets quotes; a vertical tab or a non-ASCII space
// there is trimmed on re-read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_document.h"
#include "support/text.h"
#include "tests/fuzz/fuzz_report.h"
#include "tests/testing/ini_document_invariants.h"

namespace vantrel {
namespace {

using fuzz::Printable;

bool isReSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// True when rendering writes `value` without quotes although a re-read trims it.
bool losesEdgeSpace(const std::string& value) {
  return TrimSpace(value) != value && !isReSpace(value.front()) && !isReSpace(value.back());
}

void check(std::string_view input) {
  const auto fail = [&](const std::string& what, std::string_view rendered) {
    fuzz::Fail("ini_document_fuzzer", input, what + "\nrendered: " + Printable(rendered));
  };
  IniDocument first;
  first.LoadText(input);
  if (const auto held = testing::HoldsDocumentInvariants(first); !held) {
    fail(std::string("parsed document: ") + held.message(), "");
  }
  const std::string rendered = first.String();
  IniDocument second;
  second.LoadText(rendered);
  if (const auto held = testing::HoldsDocumentInvariants(second); !held) {
    fail(std::string("re-read document: ") + held.message(), rendered);
  }

  const std::vector<testing::SectionContents> before = testing::Contents(first);
  const std::vector<testing::SectionContents> after = testing::Contents(second);
  if (after.size() != before.size()) fail("sections differ on re-read", rendered);
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const auto& [name, values] = before[i];
    if (after[i].first != name) fail("sections differ on re-read", rendered);
    if (after[i].second.size() != values.size()) fail("keys differ on re-read", rendered);
    for (std::size_t j = 0; j < values.size() && j < after[i].second.size(); ++j) {
      const auto& [key, value] = values[j];
      const auto& [again_key, again] = after[i].second[j];
      if (again_key != key) fail("keys differ on re-read", rendered);
      if (again != value && !losesEdgeSpace(value)) {
        fail("value of " + Printable(key) + " in [" + Printable(name) + "] was " +
                 Printable(value) + ", re-read " + Printable(again),
             rendered);
      }
    }
  }
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
