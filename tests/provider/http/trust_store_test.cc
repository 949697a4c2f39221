#include "provider/http/trust_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "provider/http/http_exchange.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/hashed_ca_directory.h"
#include "tests/testing/temp_dir.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using testing::FailsWith;
using testing::FakeHttpServer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::IsOk;
using ::testing::Not;
using testing::OtherCaPem;
using testing::RecordedRequest;
using testing::ScriptedReply;
using testing::TempDir;
using testing::TestCaFile;
using testing::TestCaPem;
using testing::WriteHashedCaDirectory;
using namespace std::chrono_literals;

FakeHttpServer::Options tlsOn(const char* address = "127.0.0.1") {
  FakeHttpServer::Options options;
  options.tls = true;
  options.address = address;
  return options;
}

HttpSettings settings(const std::string& ca_file, const std::string& ca_dir) {
  HttpSettings settings;
  settings.timeout = 5s;
  settings.ca_file = ca_file;
  settings.ca_dir = ca_dir;
  return settings;
}

TEST(TrustStoreTest, ChoosesAHashedDirectoryElseTheBundle) {
  const TempDir hashed;
  WriteHashedCaDirectory(hashed, {TestCaPem()});
  const TempDir unhashed;
  // Certificates under other names, and names that only resemble the hashed form.
  for (const char* name : {"test-ca.pem", "5ad8a5d6.pem", "5AD8A5D6.0", "5ad8a5d.0", "5ad8a5d6."}) {
    unhashed.WriteFile(name, TestCaPem());
  }
  const TempDir empty;
  const std::string missing = (empty.path() / "missing").string();

  struct Case {
    const char* label;
    std::string ca_file;
    std::string directory;
    TrustStore expected;
  };
  const std::vector<Case> cases = {
      {"hashed directory", "", hashed.path().string(), {hashed.path().string(), ""}},
      {"a CA file wins", TestCaFile(), hashed.path().string(), {"", TestCaFile()}},
      {"no hash names", "", unhashed.path().string(), {}},
      {"empty directory", "", empty.path().string(), {}},
      {"no such directory", "", missing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TrustStore chosen = ChooseTrustStore(c.ca_file, c.directory);
    EXPECT_EQ(chosen.directory, c.expected.directory);
    EXPECT_EQ(chosen.bundle, c.expected.bundle);
  }
}

TEST(TrustStoreTest, TellsAHashedDirectoryFromOthersAndAMissingOne) {
  const TempDir hashed;
  WriteHashedCaDirectory(hashed, {TestCaPem()});
  const TempDir unhashed;
  unhashed.WriteFile("test-ca.pem", TestCaPem());
  const TempDir empty;

  struct Case {
    const char* label;
    std::string path;
    bool hashed;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"hashed", hashed.path().string(), true, false},
      {"no hash names", unhashed.path().string(), false, false},
      {"empty", empty.path().string(), false, false},
      {"no path", "", false, false},
      {"no such directory", (empty.path() / "missing").string(), false, true},
      {"a file", TestCaFile(), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<bool> read = IsHashedCertificateDirectory(c.path);
    EXPECT_EQ(read.value, c.hashed);
    if (c.fails) {
      EXPECT_THAT(read.error, FailsWith(Not(IsEmpty())));
    } else {
      EXPECT_THAT(read.error, IsOk());
    }
  }
}

// The same server, trusted or refused by the same rules whether roots come from a bundle or
// from a hashed directory: only a chain to a trusted root, for the host name asked for, passes.
TEST(TrustStoreTest, VerificationIsEquallyStrictInBothModes) {
  FakeHttpServer server(tlsOn());
  server.SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "ok"); });
  // Certified by the test CA, but for other names than this address.
  FakeHttpServer misnamed(tlsOn("127.0.0.2"));
  misnamed.SetHandler([](const RecordedRequest&) { return ScriptedReply::Text(200, "ok"); });

  const TempDir files;
  const std::string other_ca_file = files.WriteFile("other-ca.pem", OtherCaPem());
  const TempDir test_ca_dir;
  WriteHashedCaDirectory(test_ca_dir, {TestCaPem()});
  const TempDir both_dir;  // two roots under one hashed name: .0 and .1
  WriteHashedCaDirectory(both_dir, {OtherCaPem(), TestCaPem()});
  const TempDir other_ca_dir;
  WriteHashedCaDirectory(other_ca_dir, {OtherCaPem()});
  const TempDir unhashed_dir;  // the test CA, but not findable: the system bundle is used
  unhashed_dir.WriteFile("test-ca.pem", TestCaPem());

  struct Case {
    const char* label;
    std::string ca_file;
    std::string ca_dir;
    bool directory_mode;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"bundle: the test CA", TestCaFile(), "", false, true},
      {"bundle: another CA of the same name", other_ca_file, "", false, false},
      {"directory: the test CA", "", test_ca_dir.path().string(), true, true},
      {"directory: both CAs of that name", "", both_dir.path().string(), true, true},
      {"directory: another CA of the same name", "", other_ca_dir.path().string(), true, false},
      {"unhashed directory: the system bundle", "", unhashed_dir.path().string(), false, false},
      {"the system store", "", "", !ChooseTrustStore("", "").directory.empty(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(!ChooseTrustStore(c.ca_file, c.ca_dir).directory.empty(), c.directory_mode);
    HttpClient client(settings(c.ca_file, c.ca_dir));
    const std::size_t seen = server.RequestCount();
    for (const char* host : {"127.0.0.1", "localhost"}) {
      const Result<std::string> reply = client.Get(server.Url("/", host));
      if (c.trusted) {
        EXPECT_THAT(reply.error, IsOk());
        EXPECT_EQ(reply.value, "ok");
      } else {
        EXPECT_THAT(reply.error, FailsWith(Not(IsEmpty())));
        EXPECT_EQ(reply.value, "");
      }
    }
    EXPECT_EQ(server.RequestCount(), seen + (c.trusted ? 2 : 0));
    const Result<std::string> mismatch = client.Get(misnamed.Url());
    EXPECT_THAT(mismatch.error, FailsWith(HasSubstr(c.trusted ? "127.0.0.2" : "")));
  }
  EXPECT_EQ(misnamed.RequestCount(), 0u);
}

// A root taken out of the store stays trusted only as long as a pooled handle lives (its TLS
// sessions resume without a new verification; its parsed bundle is kept): in either mode, a
// new handle refuses the server.
TEST(TrustStoreTest, ARootRemovedFromTheStoreIsRefusedOnceTheHandleRetires) {
  FakeHttpServer server(tlsOn());
  server.SetHandler([](const RecordedRequest&) {
    ScriptedReply reply = ScriptedReply::Text(200, "ok");
    reply.close_connection = true;  // every request needs a new connection
    return reply;
  });
  for (const bool directory_mode : {true, false}) {
    SCOPED_TRACE(directory_mode ? "directory" : "bundle");
    const TempDir store;
    std::string bundle;
    if (directory_mode) {
      WriteHashedCaDirectory(store, {TestCaPem()});
    } else {
      bundle = store.WriteFile("bundle.pem", TestCaPem());
    }
    HttpSettings short_lived = settings(bundle, directory_mode ? store.path().string() : "");
    short_lived.handle_lifetime = 300ms;
    HttpClient client(short_lived);
    const std::size_t seen = server.RequestCount();

    EXPECT_THAT(client.Get(server.Url()).error, IsOk());
    EXPECT_THAT(client.Get(server.Url()).error, IsOk());
    // The root replaced by an unrelated one of the same name (the directory stays hashed).
    std::filesystem::remove_all(store.path());
    std::filesystem::create_directory(store.path());
    if (directory_mode) {
      WriteHashedCaDirectory(store, {OtherCaPem()});
    } else {
      store.WriteFile("bundle.pem", OtherCaPem());
    }
    std::this_thread::sleep_for(400ms);
    EXPECT_THAT(client.Get(server.Url()).error, FailsWith(Not(IsEmpty())));
    EXPECT_EQ(server.RequestCount(), seen + 2);
  }
}

}  // namespace
}  // namespace vantrel
