// vantrelctl's command line and its check command, in-process: what goes to standard output and
// error, and the exit status.
#include "service/ctl/ctl_program.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_config.h"
#include "service/ctl/check_command.h"
#include "service/ctl/ctl_commands.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunCommandLine(std::vector<std::string> args,
                       std::span<const CtlCommand> commands = CtlCommands(), bool colour = false) {
  Outcome outcome;
  CtlIo io{[&](std::string_view text) { outcome.out += text; },
           [&](std::string_view text) { outcome.err += text; }, colour};
  args.insert(args.begin(), "vantrelctl");
  outcome.status = RunCtl(args, commands, io);
  return outcome;
}

TEST(CtlCommandLineTest, HelpAndVersionGoToStandardOutput) {
  const std::string help =
      "Usage: vantrelctl COMMAND [OPTION]...\n"
      "The companion of vantrel, the dynamic DNS updater for DNSPod A records.\n"
      "\n"
      "Commands:\n"
      "  check   check the configuration file without touching the network\n"
      "  update  update every record once now, as the service does (for cron and timers)\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and exit\n"
      "\n"
      "'vantrelctl COMMAND --help' describes the options of a command.\n"
      "Exit status: 0 when all is well, 1 when problems were found, 2 for a usage error.\n";
  const std::string check_help =
      "Usage: vantrelctl check [-c FILE] [-C DIR] [--quiet]\n"
      "Reads vantrel's configuration file with vantrel's own reader and rules and reports, with\n"
      "the line, what keeps the service from working (errors) and what is ignored or looks\n"
      "wrong (warnings). Without errors it prints the records that count.\n"
      "\n"
      "Options:\n"
      "  -c, --config=FILE    the configuration file (default " +
      std::string(kDefaultConfigFile) +
      ")\n"
      "  -C, --directory=DIR  read a relative FILE in DIR, naming it FILE\n"
      "  -q, --quiet          print errors only\n"
      "  -h, --help           show this help and exit\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, std::string("vantrelctl (vantrel) ") + build::kVersion + "\n"},
      {{"-V"}, std::string("vantrelctl (vantrel) ") + build::kVersion + "\n"},
      {{"check", "--help"}, check_help},
      {{"check", "-c", "/nonexistent", "-h"}, check_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome outcome = RunCommandLine(c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(CtlCommandLineTest, UsageErrorsNameTheFaultOnStandardErrorAndExitTwo) {
  const std::string try_program = "Try 'vantrelctl --help' for more information.\n";
  const std::string try_check = "Try 'vantrelctl check --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{}, "vantrelctl: no command given\n" + try_program},
      {{"chek"}, "vantrelctl: unknown command 'chek' (did you mean 'check'?)\n" + try_program},
      {{"frobnicate"}, "vantrelctl: unknown command 'frobnicate'\n" + try_program},
      {{"--quiet"}, "vantrelctl: unknown option '--quiet'\n" + try_program},
      {{"check", "-x"}, "vantrelctl check: unknown option '-x'\n" + try_check},
      {{"check", "--conf=a"}, "vantrelctl check: unknown option '--conf'\n" + try_check},
      {{"check", "-c"}, "vantrelctl check: option '-c' needs a value\n" + try_check},
      {{"check", "--config"}, "vantrelctl check: option '--config' needs a value\n" + try_check},
      {{"check", "--quiet=yes"}, "vantrelctl check: option '--quiet' takes no value\n" + try_check},
      {{"check", "a.ini"}, "vantrelctl check: unexpected argument 'a.ini'\n" + try_check},
      {{"check", "--", "-c"}, "vantrelctl check: unexpected argument '-c'\n" + try_check},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    const Outcome outcome = RunCommandLine(c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
}

// The GNU forms of options, on a command of the test's own that shows what it was given.
TEST(CtlCommandLineTest, OptionFormsReachTheCommand) {
  const CtlCommand commands[] = {{
      "show",
      "[-f FILE] [-q]",
      "shows its options",
      "",
      {{'f', "file", "FILE", "a file"}, {'q', "quiet", "", "less"}},
      [](const CtlArguments& args, CtlIo& io) {
        io.out("file=" + args.Value("file", "(none)") +
               " quiet=" + (args.Has("quiet") ? "y" : "n"));
        return 0;
      },
  }};
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"show"}, "file=(none) quiet=n"},
      {{"show", "-f", "a"}, "file=a quiet=n"},
      {{"show", "-fa"}, "file=a quiet=n"},
      {{"show", "--file", "a"}, "file=a quiet=n"},
      {{"show", "--file=a"}, "file=a quiet=n"},
      {{"show", "--file="}, "file= quiet=n"},
      {{"show", "-qf", "a"}, "file=a quiet=y"},
      {{"show", "-f", "-q"}, "file=-q quiet=n"},
      {{"show", "-f", "a", "--file", "b", "--quiet"}, "file=b quiet=y"},
      {{"show", "-q", "--"}, "file=(none) quiet=y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome outcome = RunCommandLine(c.args, commands);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
  }
}

class CheckCommandTest : public ::testing::Test {
 protected:
  // The configuration file of the test, root-only as the service's should be.
  const std::string& Path() const { return path_; }
  const std::string& Write(const std::string& text) {
    dir_.WriteFile("vantrel.ini", text);
    ::chmod(dir_.path().c_str(), 0700);
    ::chmod(path_.c_str(), 0600);
    return path_;
  }

 private:
  TempDir dir_;
  const std::string path_ = (dir_.path() / "vantrel.ini").string();
};

// Findings on standard error, the records on standard output, and the exit status.
TEST_F(CheckCommandTest, ErrorsWarningsAndRecordsTable) {
  const std::string login = "[common]\nid = 123456\ntoken = 0123456789abcdef0123456789abcdef\n";
  const std::string record = "[domain<home>]\ndomain = example.com\nprefix = home\n";
  const std::string& f = Path();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"fine", login + record, {}, 0, f + ": 1 record: home.example.com\n", ""},
      {"fine, quiet", login + record, {"--quiet"}, 0, "", ""},
      {"a warning",
       login + record + "prefix = www\n",
       {},
       0,
       f + ": 1 record: home.example.com\n",
       f + ":7: warning: 'prefix' is set again in [domain<home>]; this value is ignored, the first "
           "one (line 6) counts\n"},
      {"a warning, quiet", login + record + "prefix = www\n", {"-q"}, 0, "", ""},
      {"an error and a warning",
       "[common]\nid = 123456\nToken = x\n" + record + "prefix = www\n",
       {},
       1,
       "",
       f +
           ":3: error: no 'token' in [common], so there is no login; 'Token' is not read, key "
           "names "
           "are case-sensitive (write 'token')\n" +
           f +
           ":7: warning: 'prefix' is set again in [domain<home>]; this value is ignored, the first "
           "one (line 6) counts\n"},
      {"an error, quiet: errors only",
       "[common]\nid = 123456\nToken = x\n" + record + "prefix = www\n",
       {"--quiet"},
       1,
       "",
       f + ":3: error: no 'token' in [common], so there is no login; 'Token' is not read, key "
           "names "
           "are case-sensitive (write 'token')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"check", "-c", Write(c.text)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = RunCommandLine(args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

// As the unit runs it: the file read in the credentials directory, named plain.
TEST_F(CheckCommandTest, ARelativeFileIsReadInTheDirectoryAndNamedAsGiven) {
  const std::string path = Write("[common]\nid = 1\ntoken =\n");
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const Outcome outcome = RunCommandLine({"check", "--quiet", "-C", folder, "-c", "vantrel.ini"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "vantrel.ini:3: error: 'token' is empty, so there is no login\n"
            "vantrel.ini: error: no record section counts, so there is nothing to update: vantrel "
            "needs a [domain<LABEL>] section with 'domain' and 'prefix'\n");
  // An absolute file is read where it is.
  EXPECT_EQ(RunCommandLine({"check", "-q", "-C", "/nonexistent", "-c", path}).err,
            RunCommandLine({"check", "-q", "-c", path}).err);
}

TEST_F(CheckCommandTest, ColourOnlyWhenTheOutputsAreTerminals) {
  const std::string path = Write("[Common]\n");
  const std::vector<std::string> args = {"check", "-c", path};
  EXPECT_THAT(RunCommandLine(args, CtlCommands(), false).err, ::testing::Not(HasSubstr("\033[")));
  EXPECT_THAT(RunCommandLine(args, CtlCommands(), true).err,
              HasSubstr("\033[1m" + path + ":1:\033[0m \033[1;31merror:\033[0m no [common]"));
}

TEST_F(CheckCommandTest, WithoutAFileItReadsTheServicesConfiguration) {
  // Whatever this machine holds there: the finding or the summary names that file.
  const Outcome outcome = RunCommandLine({"check"});
  EXPECT_THAT(outcome.out + outcome.err, HasSubstr(std::string(kDefaultConfigFile) + ":"));
}

}  // namespace
}  // namespace vantrel
