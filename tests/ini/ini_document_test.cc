/*
 * Pins down how IniDocument reads text, answers lookups and patterns, and renders itself again.
 * One table of inputs drives two tests: the first compares the parsed contents with the expected
 * ones, the second renders and parses again and wants the same contents. A second table fixes the
 * exact rendered text, and the remaining tests cover lookups, patterns, file loading and its
 * failures. Sections and keys are compared as ordered lists, so a change of order fails as well as
 * a change of value. Inside this namespace testing:: means the project's own helpers, and
 * GoogleTest's names need a leading ::.
 */
#include "ini/ini_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ini/read_file.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/ini_document_invariants.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using testing::Contents;
using ::testing::ElementsAre;
using testing::FailsWith;
using testing::HoldsDocumentInvariants;
using ::testing::IsEmpty;
using testing::IsOk;
using testing::ParseChecked;
using testing::SectionContents;
using testing::TempDir;

using Keys = std::vector<std::pair<std::string, std::string>>;

// One input with the sections it must give, in order, each with its keys in order. The implicit
// section BuiltCommon comes first in every expected list, even when it has no keys.
struct ParseCase {
  const char* what;
  std::string text;
  std::vector<SectionContents> expected;
};

// Inputs and what a reader of the parsed document sees. Every case also goes through the
// invariant check and, in RenderThenReparseKeepsTheContents, a round trip.
const std::vector<ParseCase>& ParseCases() {
  // Three cases show how a line is classed. "[s] # c" starts with '[' but does not end with ']',
  // so it is a key line and splits at its first space into "[s]" and "# c". A byte-order mark
  // before "[s]" means the line does not start with '[', and with neither '=' nor a space it is
  // dropped, so the next key stays in BuiltCommon. In "a b=c" the equals sign is looked for before
  // the space, which makes the key "a b".
  static const std::vector<ParseCase> cases = {
      {"empty text", "", {{"BuiltCommon", {}}}},
      {"white space only", " \t\r\n\v\f\xE3\x80\x80\n", {{"BuiltCommon", {}}}},
      {"equals sign", "a = 1", {{"BuiltCommon", {{"a", "1"}}}}},
      {"space separates without equals sign", "name value", {{"BuiltCommon", {{"name", "value"}}}}},
      {"only the first space separates", "a b c", {{"BuiltCommon", {{"a", "b c"}}}}},
      {"equals sign wins over an earlier space", "a b=c", {{"BuiltCommon", {{"a b", "c"}}}}},
      {"only the first equals sign separates", "a=b=c", {{"BuiltCommon", {{"a", "b=c"}}}}},
      {"inner white space of values stays", "a =   b \t c  ", {{"BuiltCommon", {{"a", "b \t c"}}}}},
      {"short lines", "a=\nab\n[]\n#\na =", {{"BuiltCommon", {{"a", ""}}}}},
      {"comment text after a value is value",
       "a = x ; note",
       {{"BuiltCommon", {{"a", "x ; note"}}}}},
      {"comments only at line start",
       "# a = 1\n; b = 2\n   # c = 3\nd = 4 # no comment",
       {{"BuiltCommon", {{"d", "4 # no comment"}}}}},
      {"keys before the first header stay in the implicit section",
       "k = v\n[s]\nj = w",
       {{"BuiltCommon", {{"k", "v"}}}, {"s", {{"j", "w"}}}}},
      {"a file starting with a header leaves the implicit section keyless",
       "[s]\nk = v",
       {{"BuiltCommon", {}}, {"s", {{"k", "v"}}}}},
      {"white space inside brackets",
       "[  x \t]\nk = v",
       {{"BuiltCommon", {}}, {"x", {{"k", "v"}}}}},
      {"empty and blank headers keep the current section",
       "[a]\nk = 1\n[]\nj = 2\n[ \t ]\nm = 3",
       {{"BuiltCommon", {}}, {"a", {{"k", "1"}, {"j", "2"}, {"m", "3"}}}}},
      {"repeated header merges into its first position",
       "[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 3\nx = 9",
       {{"BuiltCommon", {}}, {"a", {{"x", "1"}, {"z", "3"}}}, {"b", {{"y", "2"}}}}},
      {"sections that receive no keys are still listed",
       "[a]\n[b]\nk = v\n[c]",
       {{"BuiltCommon", {}}, {"a", {}}, {"b", {{"k", "v"}}}, {"c", {}}}},
      {"a header naming the implicit section merges into it",
       "k = 1\n[s]\n[BuiltCommon]\nj = 2",
       {{"BuiltCommon", {{"k", "1"}, {"j", "2"}}}, {"s", {}}}},
      {"header with trailing comment is a key line",
       "[t]\n[s] # c",
       {{"BuiltCommon", {}}, {"t", {{"[s]", "# c"}}}}},
      {"unclosed header is a key line", "[sec = 1", {{"BuiltCommon", {{"[sec", "1"}}}}},
      {"brackets inside a header name",
       "[a]b]\nk = v",
       {{"BuiltCommon", {}}, {"a]b", {{"k", "v"}}}}},
      {"byte-order mark hides a header", "\xEF\xBB\xBF[s]\nk = v", {{"BuiltCommon", {{"k", "v"}}}}},
      {"byte-order mark before a header with a space",
       "\xEF\xBB\xBF[my s]\nk = v",
       {{"BuiltCommon", {{"\xEF\xBB\xBF[my", "s]"}, {"k", "v"}}}}},
      {"CR-LF line ends",
       "\r\n[s]\r\nk = v\r\nj = w\r\n",
       {{"BuiltCommon", {}}, {"s", {{"k", "v"}, {"j", "w"}}}}},
      {"carriage returns alone do not end lines",
       "[s]\rk=v\rj=w",
       {{"BuiltCommon", {{"[s]\rk", "v\rj=w"}}}}},
      {"first occurrence of a key wins",
       "[s]\na = 1\na = 2",
       {{"BuiltCommon", {}}, {"s", {{"a", "1"}}}}},
      {"an empty first value wins", "a =\na = x", {{"BuiltCommon", {{"a", ""}}}}},
      {"same key in different sections",
       "a = 0\n[s]\na = 1\n[t]\na = 2",
       {{"BuiltCommon", {{"a", "0"}}}, {"s", {{"a", "1"}}}, {"t", {{"a", "2"}}}}},
      {"empty keys are skipped", "= v\n =w\n\t= x", {{"BuiltCommon", {}}}},
      {"a tab alone does not separate", "a\tb\na\tb c", {{"BuiltCommon", {{"a\tb", "c"}}}}},
      {"quotes keep white space",
       "d = \"  x  \"\ns = ' y\t'\nb = ` z `",
       {{"BuiltCommon", {{"d", "  x  "}, {"s", " y\t"}, {"b", " z "}}}}},
      {"two quotes are an empty value",
       "d = \"\"\ns = ''\nb = ``",
       {{"BuiltCommon", {{"d", ""}, {"s", ""}, {"b", ""}}}}},
      {"one pair of quotes comes off, inner quotes stay",
       "a = \"x\" y \"\nb = \"\"\"\nc = '\"q\"'",
       {{"BuiltCommon", {{"a", "x\" y "}, {"b", "\""}, {"c", "\"q\""}}}}},
      {"unmatched or single quotes stay",
       "a = \"x'\nb = \"\nc = `x\"",
       {{"BuiltCommon", {{"a", "\"x'"}, {"b", "\""}, {"c", "`x\""}}}}},
      {"quotes around a key stay", "\"k\" = v", {{"BuiltCommon", {{"\"k\"", "v"}}}}},
      {"a key line from '[' to ']' once its quotes come off",
       "[k = \"v]\"\n[j ']'\n[v = \"x]\v\"",
       {{"BuiltCommon", {{"[k", "v]"}, {"[j", "]"}, {"[v", "x]\v"}}}}},
      {"non-ASCII white space is trimmed",
       "\xE3\x80\x80k\xC2\xA0=\xE2\x80\x83v\xC2\x85",
       {{"BuiltCommon", {{"k", "v"}}}}},
      {"lone bytes 0x85 and 0xA0 are not white space",
       "k = \xA0\nj = \x85x",
       {{"BuiltCommon", {{"k", "\xA0"}, {"j", "\x85x"}}}}},
      {"invalid UTF-8 in names",
       "[\xFF]\n\xC3 = \xE9",
       {{"BuiltCommon", {}}, {"\xFF", {{"\xC3", "\xE9"}}}}},
  };
  // The table is a function-local static, built on the first call and shared by both tests that
  // loop over it, so the returned reference stays valid after the call.
  return cases;
}

// SCOPED_TRACE names the case in a failure message, which the loop alone would not show. EXPECT
// rather than ASSERT lets the remaining cases run after one has failed.
TEST(IniDocumentTest, ParsesTable) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.what);
    const IniDocument doc = ParseChecked(c.text);
    EXPECT_EQ(Contents(doc), c.expected);
  }
}

// A new parse case is tested here too, so its values must survive a round trip. A value with a
// vertical tab or a non-ASCII space at its edge would not, unless something else makes the
// renderer quote it; such values belong in ValuesWithUnquotedEdgeSpacesLoseThemOnReparse.
TEST(IniDocumentTest, RenderThenReparseKeepsTheContents) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.what);
    const IniDocument doc = ParseChecked(c.text);
    const std::string rendered = doc.String();
    const IniDocument again = ParseChecked(rendered);
    EXPECT_EQ(Contents(again), Contents(doc)) << "rendered as:\n" << rendered;
    // Rendering must also settle after one pass: text that came from String() renders to exactly
    // itself, so repeated load and render cycles do not keep changing it.
    EXPECT_EQ(again.String(), rendered);
  }
}

// A document that has loaded nothing lists no section, not even BuiltCommon, whereas one that has
// loaded empty text lists it. Lookups on it give empty results instead of failing.
TEST(IniDocumentTest, NewDocumentIsEmpty) {
  const IniDocument doc;
  EXPECT_TRUE(HoldsDocumentInvariants(doc));
  EXPECT_THAT(doc.GetNames(""), IsEmpty());
  EXPECT_THAT(doc.GetNameKeys("", ""), IsEmpty());
  EXPECT_THAT(doc.GetNameKeys(testing::kImplicitSection, ""), IsEmpty());
  EXPECT_EQ(doc.GetString("", "k"), "");
  EXPECT_EQ(doc.String(), "");
}

// The whole text is trimmed before its lines are read: white space around it, ASCII or not,
// changes nothing a reader sees.
TEST(IniDocumentTest, WhiteSpaceAroundTheTextChangesNothing) {
  const IniDocument bare = ParseChecked("[s]\r\nk = v");
  // The padding mixes ASCII white space with a no-break space and an ideographic space. Were the
  // no-break space left in front of "[s]", the line would not start with '[' and k would land in
  // BuiltCommon.
  const IniDocument padded = ParseChecked(" \r\n\xC2\xA0[s]\r\nk = v\r\n\t\xE3\x80\x80");
  EXPECT_EQ(Contents(padded),
            (std::vector<SectionContents>{{"BuiltCommon", {}}, {"s", {{"k", "v"}}}}));
  EXPECT_EQ(Contents(padded), Contents(bare));
  // Rendering puts a bare line feed between lines although the input used CR-LF, and adds none at
  // the end.
  EXPECT_EQ(padded.String(), "[s]\nk = v");
}

// Sections do not fall back on each other: a is set in BuiltCommon only, so asking for it in s
// gives "". The same empty string comes back for a missing key and a missing section, so GetString
// alone cannot tell these apart from a key with an empty value.
TEST(IniDocumentTest, LookupsTreatAnEmptyNameAsTheImplicitSection) {
  const IniDocument doc = ParseChecked("a = 1\nb = 2\n[s]\nc = 3\n[empty]");
  EXPECT_EQ(doc.GetString("", "a"), "1");
  EXPECT_EQ(doc.GetString("BuiltCommon", "b"), "2");
  EXPECT_EQ(doc.GetString("", "c"), "");
  EXPECT_EQ(doc.GetString("s", "c"), "3");
  EXPECT_EQ(doc.GetString("s", "a"), "");
  EXPECT_EQ(doc.GetString("missing", "a"), "");
  EXPECT_THAT(doc.GetNameKeys("", ""), ElementsAre("a", "b"));
  EXPECT_THAT(doc.GetNameKeys("s", ""), ElementsAre("c"));
  EXPECT_THAT(doc.GetNameKeys("empty", ""), IsEmpty());
  EXPECT_THAT(doc.GetNameKeys("missing", ""), IsEmpty());
}

// A pattern may match anywhere in a name unless it is anchored, matching is case-sensitive, and
// results keep document order. The empty pattern selects everything.
TEST(IniDocumentTest, SelectsNamesAndKeysByPattern) {
  const IniDocument doc = ParseChecked(
      "[domain<b>]\n[Domain<x>]\n[domain<>]\n[domain<a>b>]\n[xdomain<c>]\n[domain<d>x]\n"
      "[domain<\r>]\n[keys]\nid = 1\ntoken = 2\nidle = 3\n");
  // "domain<>" drops out because .+ needs at least one character, and "domain<d>x" because of the
  // final $. "domain<a>b>" stays, as .+ can take "a>b", and a carriage return counts as a
  // character for the dot.
  EXPECT_THAT(doc.GetNames("^domain<.+>$"), ElementsAre("domain<b>", "domain<a>b>", "domain<\r>"));
  // Without anchors, "xdomain<c>" and "domain<d>x" match as well, and "domain<a>b>" matches
  // through its first part "domain<a>". "domain<>" still fails, since the dot needs one character.
  EXPECT_THAT(doc.GetNames("domain<.>"),
              ElementsAre("domain<b>", "domain<a>b>", "xdomain<c>", "domain<d>x", "domain<\r>"));
  EXPECT_THAT(doc.GetNames("^B"), ElementsAre("BuiltCommon"));
  EXPECT_THAT(doc.GetNameKeys("keys", "^id"), ElementsAre("id", "idle"));
  EXPECT_THAT(doc.GetNameKeys("keys", "^id$"), ElementsAre("id"));
  EXPECT_THAT(doc.GetNameKeys("keys", "e"), ElementsAre("token", "idle"));
  EXPECT_THAT(doc.GetNameKeys("keys", ""), ElementsAre("id", "token", "idle"));
}

// A pattern that does not compile selects nothing and raises no error, the opposite of the empty
// pattern. The list holds open groups and classes, a doubled repeat, a lone backslash, a range
// whose minimum exceeds its maximum, and a byte that is not UTF-8.
TEST(IniDocumentTest, InvalidPatternsMatchNothing) {
  const IniDocument doc = ParseChecked("k = 1\n[s]\nj = 2");
  for (const std::string pattern : {"(", "[", "a**", "\\", "x{2,1}", "\xFF"}) {
    SCOPED_TRACE(::testing::PrintToString(pattern));
    EXPECT_THAT(doc.GetNames(pattern), IsEmpty());
    EXPECT_THAT(doc.GetNameKeys("", pattern), IsEmpty());
    EXPECT_THAT(doc.GetNameKeys("s", pattern), IsEmpty());
  }
}

TEST(IniDocumentTest, PatternsReadAnInvalidByteAsOneCharacter) {
  const IniDocument doc = ParseChecked("[\xFF]\n[a\xC3z]\n[\xC3\xA9]\n[a\xE2\x82]");
  // The dot stands for one decoded character, not one byte: the two bytes C3 A9 form one character
  // and match, and so does the lone FF, which counts as a character by itself.
  EXPECT_THAT(doc.GetNames("^.$"), ElementsAre("\xFF", "\xC3\xA9"));
  EXPECT_THAT(doc.GetNames("^a.z$"), ElementsAre("a\xC3z"));
  // A truncated sequence is two invalid bytes, so two characters.
  EXPECT_THAT(doc.GetNames("^a.$"), IsEmpty());
  // In the first name the two dots take the stray C3 and the z, in the second the two bytes of the
  // cut-off sequence.
  EXPECT_THAT(doc.GetNames("^a..$"), ElementsAre("a\xC3z", "a\xE2\x82"));
}

// An input and the exact text String() must give for it. Unlike the round-trip test, this notices
// a change in spacing, blank lines or the choice of quotes even when the contents stay the same.
struct RenderCase {
  const char* what;
  std::string text;
  std::string rendered;
};

// Quotes are written only where a plain value would be read back differently. The value "x" with
// its double quotes is wrapped in backquotes, because a reader takes off one pair. Key "[k" with
// value "v]" needs quotes, as the line "[k = v]" would otherwise be a header. "k] = v]" and "[j =
// x" meet only half of that condition and stay plain.
TEST(IniDocumentTest, RendersTable) {
  const RenderCase cases[] = {
      {"nothing", "", ""},
      {"implicit section has no header", "k=v\nj w", "k = v\nj = w"},
      {"a header that opens the text has no blank line", "[s]\nk=v", "[s]\nk = v"},
      {"later headers follow a blank line", "a=1\n[s]\nk=v\n[t]\n[u]\nm=n",
       "a = 1\n\n[s]\nk = v\n\n[t]\n\n[u]\nm = n"},
      {"keyless first section", "[s]\n[t]\nk=v", "[s]\n\n[t]\nk = v"},
      {"merged sections render once", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3",
       "[a]\nx = 1\nz = 3\n\n[b]\ny = 2"},
      {"empty value keeps its trailing space", "a =", "a = "},
      {"edge white space gets double quotes", "a = \" x\"\nb = \"x\t\"\nc = '\f'\nd = \"\rx\r\"",
       "a = \" x\"\nb = \"x\t\"\nc = \"\f\"\nd = \"\rx\r\""},
      {"quoted values get another pair", "a = \"'x'\"\nb = '\"x\"'\nc = \"`x`\"\nd = '\"\"'",
       "a = \"'x'\"\nb = `\"x\"`\nc = \"`x`\"\nd = `\"\"`"},
      {"edge white space wins over the quote rule", "a = ' \"x\"'", "a = \" \"x\"\""},
      {"single or unmatched quotes are written as they are", "a = \"\nb = \"x'\nc = '\"'",
       "a = \"\nb = \"x'\nc = \""},
      {"a key line that would read as a header gets quotes",
       "[k = \"v]\"\n[v = \"x]\v\"\nk] = v]\n[j = x",
       "[k = \"v]\"\n[v = \"x]\v\"\nk] = v]\n[j = x"},
      {"vertical tab and non-ASCII spaces get no quotes",
       "a = \"\vx\"\nb = \"x\xC2\xA0\"\nc = \"\xE3\x80\x80x\"",
       "a = \vx\nb = x\xC2\xA0\nc = \xE3\x80\x80x"},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseChecked(c.text).String(), c.rendered);
  }
}

// Records a known limit of rendering: both values hold their edge space after the first parse,
// thanks to the quotes in the input, and lose it once rendered without them.
TEST(IniDocumentTest, ValuesWithUnquotedEdgeSpacesLoseThemOnReparse) {
  // Only RE2's \s is protected by quotes when rendering, so these spaces are trimmed on re-read.
  const IniDocument doc = ParseChecked("a = \"\vx\"\nb = \"x\xC2\xA0\"");
  const IniDocument again = ParseChecked(doc.String());
  EXPECT_EQ(again.GetString("", "a"), "x");
  EXPECT_EQ(again.GetString("", "b"), "x");
}

TEST(IniDocumentTest, LoadFileParsesTheWholeFile) {
  const TempDir dir;
  const std::string path =
      dir.WriteFile("a.ini", "\xC2\xA0\r\n[common]\r\nid = 1\r\n\r\n[s]\r\nk = \"v \"\r\n\n");
  IniDocument doc;
  EXPECT_THAT(doc.LoadFile(path), IsOk());
  EXPECT_TRUE(HoldsDocumentInvariants(doc));
  EXPECT_EQ(doc.String(), "[common]\nid = 1\n\n[s]\nk = \"v \"");
  EXPECT_EQ(Contents(doc),
            (std::vector<SectionContents>{
                {"BuiltCommon", {}}, {"common", {{"id", "1"}}}, {"s", {{"k", "v "}}}}));
}

// An empty file is a successful load and gives BuiltCommon without keys. That sets it apart from a
// failed load, after which no section is listed.
TEST(IniDocumentTest, LoadFileOfEmptyFileGivesTheImplicitSection) {
  const TempDir dir;
  IniDocument doc;
  EXPECT_THAT(doc.LoadFile(dir.WriteFile("empty.ini", "")), IsOk());
  EXPECT_TRUE(HoldsDocumentInvariants(doc));
  EXPECT_THAT(doc.GetNames(""), ElementsAre("BuiltCommon"));
}

// A file of `size` zero bytes (sparse, so cheap to make).
std::string sizedFile(const TempDir& dir, const std::string& name, std::uintmax_t size) {
  std::string path = dir.WriteFile(name, "");
  std::filesystem::resize_file(path, size);
  return path;
}

// The limit is inclusive: a file of exactly kMaxFileBytes is read, and the failure test below
// shows that one more byte is refused.
TEST(IniDocumentTest, FilesUpToTheSizeLimitAreReadWhole) {
  const TempDir dir;
  const Result<std::string> read = ReadWholeFile(sizedFile(dir, "limit.ini", kMaxFileBytes));
  // ASSERT ends the test here on failure, so the size is not checked on a result that holds an
  // error.
  ASSERT_THAT(read.error, IsOk());
  EXPECT_EQ(read.value.size(), kMaxFileBytes);
}

// Callers get an error together with a document that still keeps its invariants and is empty, so
// no part of an oversized file shows up as settings. /dev/zero never ends, so that case can finish
// only if reading stops by itself once the limit is passed.
TEST(IniDocumentTest, LoadFileFailureLeavesTheDocumentEmpty) {
  const TempDir dir;
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {(dir.path() / "missing.ini").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      {"", "No such file or directory"},
      {(dir.path() / "missing" / "a.ini").string(), "No such file or directory"},
      {sizedFile(dir, "huge.ini", kMaxFileBytes + 1), "file larger than 16777216 bytes"},
      {"/dev/zero", "file larger than 16777216 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh document for each case keeps one failed load from hiding what the next one leaves
    // behind.
    IniDocument doc;
    EXPECT_THAT(doc.LoadFile(c.path), FailsWith(c.error));
    EXPECT_TRUE(HoldsDocumentInvariants(doc));
    EXPECT_THAT(doc.GetNames(""), IsEmpty());
    EXPECT_EQ(doc.String(), "");
  }
}

}  // namespace
}  // namespace vantrel
