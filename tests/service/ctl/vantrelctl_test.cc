// The built vantrelctl as a child process: exit statuses, and what goes to standard output and
// what to standard error. (The suite's name ends in ProgramTest: scripts/emulated-check leaves
// such suites out, as the kernel cannot start a program built for another architecture.)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/service/child_process.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ClosedLoopbackPort;
using testing::EnvironmentWithProxy;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;

const std::string kCtl = VANTREL_CTL_PATH;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `args` (the program first) to its end. The check never reaches the network; its proxies
// point at a closed loopback port all the same.
Ran RunToEnd(const std::vector<std::string>& args) {
  const ClosedLoopbackPort closed;
  ChildProcess child(args, EnvironmentWithProxy(closed.Url("")));
  EXPECT_TRUE(child.started());
  EXPECT_TRUE(child.WaitForExit(30s));
  EXPECT_TRUE(WIFEXITED(child.status()));
  return Ran{WEXITSTATUS(child.status()), child.out(), child.err()};
}

class VantrelctlProgramTest : public ::testing::Test {
 protected:
  VantrelctlProgramTest() { ::chmod(dir_.path().c_str(), 0700); }

  std::string Write(const std::string& text) {
    std::string path = dir_.WriteFile("vantrel.ini", text);
    ::chmod(path.c_str(), 0600);
    return path;
  }

  TempDir dir_;
};

TEST_F(VantrelctlProgramTest, HelpAndVersionOnStandardOutputExitZero) {
  for (const std::string option : {"--help", "-V"}) {
    SCOPED_TRACE(option);
    const Ran ran = RunToEnd({kCtl, option});
    EXPECT_EQ(ran.status, 0);
    EXPECT_THAT(ran.out,
                StartsWith(option == "-V" ? "vantrelctl (vantrel) " : "Usage: vantrelctl"));
    EXPECT_EQ(ran.err, "");
  }
}

TEST_F(VantrelctlProgramTest, UsageErrorOnStandardErrorExitTwo) {
  const Ran ran = RunToEnd({kCtl, "check", "--bogus"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "vantrelctl check: unknown option '--bogus'\n"
            "Try 'vantrelctl check --help' for more information.\n");
}

TEST_F(VantrelctlProgramTest, FindingsOnStandardErrorRecordsOnStandardOutput) {
  const std::string good = Write(
      "[common]\nid = 123456\ntoken = 0123456789abcdef0123456789abcdef\n"
      "[domain<home>]\ndomain = example.com\nprefix = home\n");
  Ran ran = RunToEnd({kCtl, "check", "-c", good});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, good + ": 1 record: home.example.com\n");
  EXPECT_EQ(ran.err, "");

  const std::string broken = Write("[Common]\nid = 1\ntoken = 0123\n");
  ran = RunToEnd({kCtl, "check", "--quiet", "--config", broken});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  // Not a terminal: no colour.
  EXPECT_EQ(ran.err,
            broken +
                ":1: error: no [common] section, so there is no login: [Common] is not read, "
                "section names are case-sensitive (write [common])\n" +
                broken +
                ": error: no record section counts, so there is nothing to update: vantrel needs "
                "a [domain<LABEL>] section with 'domain' and 'prefix'\n");
}

TEST_F(VantrelctlProgramTest, AFileItCannotReadIsAnErrorWithTheSystemsReason) {
  const std::string missing = (dir_.path() / "missing.ini").string();
  Ran ran = RunToEnd({kCtl, "check", "-c", missing});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, missing + ": error: cannot read the file: No such file or directory\n");
  // update reads nothing it cannot use, and says why as check does, before any exchange.
  ran = RunToEnd({kCtl, "update", "-c", missing});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, missing + ": error: cannot read the file: No such file or directory\n");

  // A file that root alone may read, checked by another user: as root, the check runs as nobody.
  const std::string path = Write("[common]\n");
  std::vector<std::string> args = {kCtl, "check", "-c", path};
  if (::geteuid() == 0) {
    const char kSetpriv[] = "/usr/bin/setpriv";
    if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    args.insert(args.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    // nobody may pass through the folder, but not read the file.
    ::chmod(dir_.path().c_str(), 0711);
  } else {
    ::chmod(path.c_str(), 0);
  }
  ran = RunToEnd(args);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, path + ": error: cannot read the file: Permission denied\n");
}

}  // namespace
}  // namespace vantrel
