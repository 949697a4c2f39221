#include <stdio.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/config.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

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

// A program that prints RelativeFile("vantrel.ini"), started through a symbolic link in another
// directory: it must still find the directory of the real file.
TEST(RelativeFileTest, FollowsSymbolicLinksToTheExecutable) {
  const std::filesystem::path exe = std::filesystem::canonical(VANTREL_RELATIVE_FILE_PROBE);
  const testing::TempDir dir;
  const std::filesystem::path link = dir.path() / "link-to-probe";
  std::filesystem::create_symlink(exe, link);

  const std::string command = "'" + link.string() + "'";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
  EXPECT_EQ(pclose(child), 0) << output;

  EXPECT_EQ(output, (exe.parent_path() / "vantrel.ini").string() + "\n");
}

}  // namespace
}  // namespace vantrel
