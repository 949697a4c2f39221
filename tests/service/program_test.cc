// The built program as a child process: what it prints, how it exits, and that a configured
// program keeps running quietly when it cannot reach anything.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/about.h"
#include "tests/service/child_process.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/notify_socket.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ClosedLoopbackPort;
using testing::EnvironmentWithProxy;
using ::testing::MatchesRegex;
using testing::NotifySocket;
using testing::TempDir;

const std::string kProgram = VANTREL_PROGRAM_PATH;

// 腾讯扣扣： and 电子邮箱： spelled out in UTF-8, each ending in the full-width colon U+FF1A.
std::string Banner() {
  const std::string rule(40, '-');
  return std::string("welcome to our website ") + kWebsite + "\n" + rule + "\n" +
         "\xE8\x85\xBE\xE8\xAE\xAF\xE6\x89\xA3\xE6\x89\xA3\xEF\xBC\x9A" + kContactNumber + "\n" +
         "\xE7\x94\xB5\xE5\xAD\x90\xE9\x82\xAE\xE7\xAE\xB1\xEF\xBC\x9A" + kContactEmail + "\n" +
         rule + "\n";
}

// The usage text for the program started as kProgram: its default configuration lies beside
// the executable file.
std::string Usage() {
  const std::string default_path =
      (std::filesystem::canonical(kProgram).parent_path() / "vantrel.ini").string();
  return "Usage of " + kProgram + ":\n  -c string\n    \t (default \"" + default_path + "\")\n";
}

std::vector<std::string> Arguments(std::vector<std::string> args) {
  args.insert(args.begin(), kProgram);
  return args;
}

// Every test points the child's proxies at a port where nothing listens, so that nothing it
// sends can leave the machine. NOTIFY_SOCKET is dropped: the tests run the program as outside
// systemd, even when they themselves run under a service manager (as in a container).
class ProgramTest : public ::testing::Test {
 protected:
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = EnvironmentWithProxy(closed_.Url(""));
    std::erase_if(env,
                  [](const std::string& entry) { return entry.starts_with("NOTIFY_SOCKET="); });
    return env;
  }

 private:
  ClosedLoopbackPort closed_;
};

TEST_F(ProgramTest, CommandLineErrorsAndHelpExitTwoAfterTheBanner) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-h"}, Usage()},
      {{"--help"}, Usage()},
      {{"-x"}, "flag provided but not defined: -x\n" + Usage()},
      {{"-c"}, "flag needs an argument: -c\n" + Usage()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ChildProcess child(Arguments(c.args), Environment());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForExit(30s));
    EXPECT_EQ(child.out(), Banner());
    EXPECT_EQ(child.err(), c.err);
    ASSERT_TRUE(WIFEXITED(child.status()));
    EXPECT_EQ(WEXITSTATUS(child.status()), 2);
  }
}

TEST_F(ProgramTest, NothingConfiguredExitsZeroSilently) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"missing file", (dir.path() / "missing.ini").string()},
      {"a directory", dir.path().string()},
      {"empty file", dir.WriteFile("empty.ini", "")},
      {"endless device", "/dev/zero"},
      {"login only", dir.WriteFile("login.ini", "[common]\nid=13490\ntoken=abc\n")},
      {"records only",
       dir.WriteFile("records.ini", "[domain<home>]\ndomain=example.com\nprefix=www\n")},
      {"empty token", dir.WriteFile("token.ini",
                                    "[common]\nid=13490\ntoken=\n"
                                    "[domain<home>]\ndomain=example.com\nprefix=www\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child(Arguments({"-c", c.path}), Environment());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForExit(30s));
    EXPECT_EQ(child.out(), Banner());
    EXPECT_EQ(child.err(), "");
    ASSERT_TRUE(WIFEXITED(child.status()));
    EXPECT_EQ(WEXITSTATUS(child.status()), 0);
  }
}

TEST_F(ProgramTest, ConfiguredProgramKeepsRunningQuietlyUntilTerminated) {
  TempDir dir;
  const std::string path = dir.WriteFile("vantrel.ini",
                                         "[common]\nid=13490\ntoken=6b5976c68aba5b14\n"
                                         "[domain<home>]\ndomain=example.com\nprefix=www\n");
  ChildProcess child(Arguments({"-c", path}), Environment());
  ASSERT_TRUE(child.started());
  // Long enough for the first run to find the address service unreachable.
  child.ReadFor(1500ms);
  EXPECT_TRUE(child.Running());
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForExit(30s));
  ASSERT_TRUE(WIFSIGNALED(child.status()));
  EXPECT_EQ(WTERMSIG(child.status()), SIGTERM);
  EXPECT_EQ(child.out(), Banner());
  EXPECT_EQ(child.err(), "");
}

class ConfiguredProgramTest : public ProgramTest {
 protected:
  // A configuration that any user may read.
  std::string ConfigPath() {
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    std::string path = dir_.WriteFile("vantrel.ini",
                                      "[common]\nid=13490\ntoken=6b5976c68aba5b14\n"
                                      "[domain<home>]\ndomain=example.com\nprefix=www\n");
    std::filesystem::permissions(path, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    return path;
  }
  std::vector<std::string> Args() { return Arguments({"-c", ConfigPath()}); }

 private:
  TempDir dir_;
};

// The kernel gives the files under /proc/<pid> to root once a process is not dumpable; while it
// is, they belong to the user it runs as. So the program must run as another user than root:
// as the test's own user, or as nobody when the test runs as root.
TEST_F(ConfiguredProgramTest, IsNotDumpable) {
  const char kSetpriv[] = "/usr/bin/setpriv";
  std::vector<std::string> args = Args();
  if (getuid() == 0) {
    if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    args.insert(args.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  ChildProcess child(args, Environment());
  ASSERT_TRUE(child.started());
  // The banner comes after the process has made itself non-dumpable.
  child.ReadFor(1500ms);
  ASSERT_EQ(child.out(), Banner());
  ASSERT_TRUE(child.Running());
  struct stat status_file {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(child.pid()) + "/status").c_str(), &status_file), 0);
  EXPECT_EQ(status_file.st_uid, 0u);
}

// Started with standard input and error closed, the program puts /dev/null there before it opens
// anything, so that neither a libcurl socket nor a connection takes their numbers and receives
// log lines.
TEST_F(ConfiguredProgramTest, ClosedStandardDescriptorsGetDevNull) {
  ChildProcess child({"/bin/sh", "-c", "exec \"$0\" -c \"$1\" <&- 2>&-", kProgram, ConfigPath()},
                     Environment());
  ASSERT_TRUE(child.started());
  // Long enough for the first run to open its connections and find the proxy closed.
  child.ReadFor(1500ms);
  ASSERT_EQ(child.out(), Banner());
  ASSERT_TRUE(child.Running());
  for (const int fd : {0, 2}) {
    const std::filesystem::path link =
        "/proc/" + std::to_string(child.pid()) + "/fd/" + std::to_string(fd);
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << fd << " " << error;
  }
}

TEST_F(ConfiguredProgramTest, KeepsRunningWhenItsOutputHasNoReader) {
  // The banner is written at once, into pipes nobody reads any more: SIGPIPE would end it.
  ChildProcess child(Args(), Environment(), /*readers_gone=*/true);
  ASSERT_TRUE(child.started());
  EXPECT_FALSE(child.WaitForExit(1500ms));
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForExit(30s));
  ASSERT_TRUE(WIFSIGNALED(child.status()));
  EXPECT_EQ(WTERMSIG(child.status()), SIGTERM);
}

// Under systemd (NOTIFY_SOCKET set) the program also reports readiness, watchdog pings and a
// status line per run to the socket; what it prints stays exactly the same.
TEST_F(ProgramTest, UnderSystemdItNotifiesAndPrintsTheSame) {
  TempDir dir;
  NotifySocket socket;
  std::vector<std::string> env = Environment();
  env.push_back("NOTIFY_SOCKET=" + socket.path());

  const std::string configured = dir.WriteFile(
      "vantrel.ini",
      "[common]\nid=13490\ntoken=6b5976c68aba5b14\n[domain<home>]\ndomain=example.com\n"
      "prefix=www\n");
  ChildProcess child(Arguments({"-c", configured}), env);
  ASSERT_TRUE(child.started());
  EXPECT_EQ(socket.Receive(), "READY=1\nWATCHDOG=1");
  EXPECT_EQ(socket.Receive(), "WATCHDOG=1");  // the schedule's first start
  // The echo service is out of reach (closed proxy port), and the line says why.
  const std::string status = socket.Receive(15s);
  EXPECT_THAT(status, MatchesRegex("STATUS=address lookup failed at [0-9-]+ [0-9:]+: "
                                   "could not connect; nothing applied yet"));
  EXPECT_EQ(status.find("6b5976c68aba5b14"), std::string::npos);
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForExit(30s));
  EXPECT_EQ(child.out(), Banner());
  EXPECT_EQ(child.err(), "");

  ChildProcess unconfigured(Arguments({"-c", dir.WriteFile("login.ini", "[common]\nid=1\n")}), env);
  ASSERT_TRUE(unconfigured.started());
  ASSERT_TRUE(unconfigured.WaitForExit(30s));
  EXPECT_EQ(socket.Receive(), "READY=1\nSTATUS=nothing configured: no login or no records");
  EXPECT_EQ(unconfigured.out(), Banner());
  EXPECT_EQ(unconfigured.err(), "");
  ASSERT_TRUE(WIFEXITED(unconfigured.status()));
  EXPECT_EQ(WEXITSTATUS(unconfigured.status()), 0);
}

}  // namespace
}  // namespace vantrel
