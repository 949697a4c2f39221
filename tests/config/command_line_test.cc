/*
 * Pins down the exact results of ParseCommandLine and UsageText. A table pairs argument lists with
 * either the configuration path they should yield or the complete error text, and one loop puts a
 * program name in front of each list, parses it and compares. Separate tests cover what the
 * table's fixed program name and default path can't: another program name, escaping in the default
 * path, and an empty argument vector.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/config.h"

namespace vantrel {
namespace {

constexpr char kDefault[] = "/opt/vantrel/vantrel.ini";
// Repeats by hand both kDefault and the "./vtr" that the table loop passes as program name, so the
// three must change together.
constexpr char kUsage[] =
    "Usage of ./vtr:\n"
    "  -c string\n"
    "    \t (default \"/opt/vantrel/vantrel.ini\")\n";

struct ArgsCase {
  std::vector<std::string> args;    // after the program name "./vtr"
  // An empty string still means accepted: "-c=" yields "", which differs from nullopt.
  std::optional<std::string> path;  // set when the command line is accepted
  std::string output;               // what goes to standard error otherwise
};

ArgsCase Accepts(std::vector<std::string> args, std::string path) {
  return {std::move(args), std::move(path), ""};
}

// An empty line means usage text alone, as for help requests; otherwise the message takes its own
// line before the usage.
ArgsCase Rejects(std::vector<std::string> args, const std::string& line) {
  return {std::move(args), std::nullopt, line.empty() ? kUsage : line + "\n" + kUsage};
}

// Undefined-flag messages show the bare name after one hyphen, so "--xyz=1" reports "-xyz", while
// syntax errors quote the argument unchanged.
TEST(CommandLineTest, Table) {
  const ArgsCase cases[] = {
      Accepts({}, kDefault),
      Accepts({"-c", "a.ini"}, "a.ini"),
      Accepts({"--c", "a.ini"}, "a.ini"),
      Accepts({"-c=a.ini"}, "a.ini"),
      Accepts({"--c=a=b"}, "a=b"),
      Accepts({"-c="}, ""),
      Accepts({"-c", ""}, ""),
      Accepts({"-c", "-x"}, "-x"),  // the next argument, whatever it looks like
      Accepts({"-c", "--"}, "--"),
      Accepts({"-c", "a", "--c=b", "-c", "c"}, "c"),  // the last one counts
      Accepts({"x", "-c", "a"}, kDefault),            // a non-option ends the options
      Accepts({"-", "-c", "a"}, kDefault),            // so does a lone hyphen
      Accepts({"", "-c", "a"}, kDefault),
      Accepts({"--", "-c", "a"}, kDefault),  // "--" ends them and is consumed
      Accepts({"-c", "a", "--", "-h"}, "a"),
      Accepts({"-c", "a", "rest", "-zz"}, "a"),
      Rejects({"-h"}, ""),
      Rejects({"--help"}, ""),
      Rejects({"-help"}, ""),
      Rejects({"-h=x"}, ""),
      Rejects({"--help="}, ""),
      Rejects({"-c", "a", "-h", "-x"}, ""),
      Rejects({"-x"}, "flag provided but not defined: -x"),
      Rejects({"--xyz=1"}, "flag provided but not defined: -xyz"),
      Rejects({"-C", "a"}, "flag provided but not defined: -C"),
      Rejects({"-cfile"}, "flag provided but not defined: -cfile"),
      Rejects({"-H"}, "flag provided but not defined: -H"),
      Rejects({"-x", "-h"}, "flag provided but not defined: -x"),  // the first problem counts
      Rejects({"-c"}, "flag needs an argument: -c"),
      Rejects({"--c"}, "flag needs an argument: -c"),
      Rejects({"-c", "a", "-c"}, "flag needs an argument: -c"),
      Rejects({"-=x"}, "bad flag syntax: -=x"),
      Rejects({"--="}, "bad flag syntax: --="),
      Rejects({"---c", "a"}, "bad flag syntax: ---c"),
      Rejects({"---"}, "bad flag syntax: ---"),
  };
  for (const ArgsCase& c : cases) {
    std::vector<std::string> args = {"./vtr"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // All rows share the same expectations, so the trace is what tells which argument list failed.
    SCOPED_TRACE(::testing::PrintToString(args));
    const CommandLine result = ParseCommandLine(args, kDefault);
    if (c.path.has_value()) {
      EXPECT_EQ(result.exit_status, std::nullopt);
      EXPECT_EQ(result.config_path, *c.path);
      EXPECT_EQ(result.error_output, "");
    } else {
      // Help requests expect status 2 as well, just like errors.
      EXPECT_EQ(result.exit_status, 2);
      EXPECT_EQ(result.error_output, c.output);
    }
  }
}

TEST(CommandLineTest, UsageNamesTheProgramAsInvoked) {
  const CommandLine result = ParseCommandLine({"/usr/local/bin/vantrel", "-h"}, "/x/vantrel.ini");
  EXPECT_EQ(result.error_output,
            "Usage of /usr/local/bin/vantrel:\n  -c string\n    \t (default \"/x/vantrel.ini\")\n");
}

TEST(CommandLineTest, UsageQuotesTheDefaultPath) {
  EXPECT_EQ(UsageText("vantrel", "/tmp/a b\t\"q\"\\/\xFF\xC2\xA0/\xC3\xA9\xE2\x80\x8B.ini"),
            "Usage of vantrel:\n"
            "  -c string\n"
            "    \t (default \"/tmp/a b\\t\\\"q\\\"\\\\/\\xff\\u00a0/\xC3\xA9\\u200b.ini\")\n");
}

TEST(CommandLineTest, NoArgumentsAtAllGiveTheDefault) {
  // Here even the program name is absent, so the parser can't assume a first element.
  const CommandLine result = ParseCommandLine({}, kDefault);
  EXPECT_EQ(result.exit_status, std::nullopt);
  EXPECT_EQ(result.config_path, kDefault);
}

}  // namespace
}  // namespace vantrel
