// Parses arbitrary text, renders it and parses the rendering again. Both documents must keep
// the reader's invariants, and the second must have the same sections and keys in the same
// order, with the same values except where a value carries white space at an end that
// rendering does not protect (only RE2's \s gets quotes; a vertical tab or a non-ASCII space
// there is trimmed on re-read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ini/ini_document.h"
#include "support/text.h"
#include "tests/fuzz/fuzz_report.h"
#include "tests/testing/ini_document_invariants.h"
#include "tests/testing/ini_document_state.h"

namespace vantrel {
namespace {

using fuzz::Printable;
using State = testing::IniDocumentState;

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

  if (State::NameList(second) != State::NameList(first))
    fail("sections differ on re-read", rendered);
  if (State::DataKeyList(second) != State::DataKeyList(first))
    fail("keys differ on re-read", rendered);
  for (const auto& [name, values] : State::DataMap(first)) {
    for (const auto& [key, value] : values) {
      const std::string again = second.GetString(name, key);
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
