// A hashed directory whose read stops on an error is not taken for one without hash names: the
// error is reported, and the trust store falls back to the bundle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "provider/http/trust_store.h"
#include "tests/provider/http/failing_directory_read.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/hashed_ca_directory.h"
#include "tests/testing/temp_dir.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using testing::FailingDirectoryRead;
using testing::FailsWith;
using testing::IsOk;
using testing::TempDir;
using testing::TestCaPem;
using testing::WriteHashedCaDirectory;

TEST(TrustStoreReadErrorTest, AReadCutShortIsAnErrorNotAnAnswer) {
  const TempDir hashed;  // ".", ".." and one hash name
  WriteHashedCaDirectory(hashed, {TestCaPem()});
  const TempDir unhashed;
  for (const char* name : {"a.pem", "b.pem", "c.pem"}) unhashed.WriteFile(name, TestCaPem());

  struct Case {
    const char* label;
    std::string path;
    int entries_before_failure;
    int error_number;
    bool hashed;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"hashed, the first read fails", hashed.path().string(), 0, EOVERFLOW, false, true},
      {"unhashed, fails part-way", unhashed.path().string(), 3, EIO, false, true},
      {"hashed, the failure would come after every entry", hashed.path().string(), 3, EIO, true,
       false},
      // Five entries and the call that finds the end.
      {"unhashed, the failure would come after the end", unhashed.path().string(), 6, EIO, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Result<bool> read;
    {
      const FailingDirectoryRead failing(c.entries_before_failure, c.error_number);
      read = IsHashedCertificateDirectory(c.path);
    }
    EXPECT_EQ(read.value, c.hashed);
    if (c.fails) {
      EXPECT_THAT(read.error, FailsWith(std::generic_category().message(c.error_number)));
    } else {
      EXPECT_THAT(read.error, IsOk());
    }
  }
}

TEST(TrustStoreReadErrorTest, ADirectoryThatCannotBeReadGivesWayToTheBundle) {
  const TempDir hashed;
  WriteHashedCaDirectory(hashed, {TestCaPem()});
  TrustStore chosen;
  {
    const FailingDirectoryRead failing(0, EOVERFLOW);
    chosen = ChooseTrustStore("", hashed.path().string());
  }
  EXPECT_EQ(chosen.directory, "");
  EXPECT_EQ(chosen.bundle, "");
  // And read in full, the same directory is chosen.
  EXPECT_EQ(ChooseTrustStore("", hashed.path().string()).directory, hashed.path().string());
}

}  // namespace
}  // namespace vantrel
