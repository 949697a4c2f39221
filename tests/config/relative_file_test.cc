#include <stdio.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "config/config.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

constexpr char kProbeMarker[] = "relative-file=";

TEST(RelativeFileTest, JoinsTheExecutablesDirectoryWithTheFile) {
  struct Case {
    std::optional<std::string> executable;
    std::string expected;
  };
  const Case cases[] = {
      {"/usr/local/bin/x", "/usr/local/bin/vantrel.ini"},
      {"/x", "/vantrel.ini"},  // the root directory already ends with "/"
      {"/opt/a b/\xC3\xA9/vantrel", "/opt/a b/\xC3\xA9/vantrel.ini"},
      {std::nullopt, "vantrel.ini"},  // path unknown: relative to the working directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable.value_or("(unknown)"));
    EXPECT_EQ(RelativeFileTo(c.executable, "vantrel.ini"), c.expected);
  }
}

// Run only as a child of FollowsSymbolicLinksToTheExecutable: prints what the process finds.
TEST(RelativeFileProbe, DISABLED_PrintsPath) {
  std::cout << kProbeMarker << RelativeFile("vantrel.ini") << "\n";
}

TEST(RelativeFileTest, FollowsSymbolicLinksToTheExecutable) {
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const testing::TempDir dir;
  const std::filesystem::path link = dir.path() / "link-to-tests";
  std::filesystem::create_symlink(exe, link);

  // Started through the link, the process must still find the directory of the real file.
  const std::string command = "'" + link.string() +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=RelativeFileProbe.DISABLED_PrintsPath";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
  EXPECT_EQ(pclose(child), 0) << output;

  const std::string expected = kProbeMarker + (exe.parent_path() / "vantrel.ini").string() + "\n";
  EXPECT_NE(output.find(expected), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(exe.parent_path() / "vantrel_config_tests"));
}

}  // namespace
}  // namespace vantrel
