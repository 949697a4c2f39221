// The loopback stand-in for DNSPod's API 3.0 endpoint (tests/fakes/tencentcloud_api.py, whose
// header says what it answers), run as a child process for the life of the object. It checks
// every request's signature with its own code and answers AuthFailure.SignatureFailure when it
// is wrong.
//
//   FakeTencentCloudApi api({.secret_id = "AKID…", .secret_key = "…",
//                            .records = {{.domain = "example.com", .name = "home",
//                                         .value = "198.51.100.1"}}});
//   ASSERT_TRUE(api.ready()) << api.StartError();
//   ... post to api.Origin() + "/" ...
//   EXPECT_EQ(api.Count("ModifyDynamicDNS"), 1);
//
// Every wait is bounded (10 s to start, 10 s for each look at its state); the child is stopped
// when the object goes away, and stops by itself when this process dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::testing {

class FakeTencentCloudApi {
 public:
  // (The empty initializers let designated initializers name only the fields they set.)
  struct Record {
    std::string domain{};
    std::string name{};
    std::string value{};
    std::string type = "A";
    std::string line = "\xE9\xBB\x98\xE8\xAE\xA4";  // 默认
    std::string line_id = "0";
  };
  // The calls of `domain` (only its `action` calls when that is set) answer the error `code`;
  // kMalformed answers a reply cut off in the middle of its JSON.
  struct Failure {
    std::string domain{};
    std::string code{};
    std::string action{};
  };
  static constexpr char kMalformed[] = "malformed";

  struct Options {
    std::string secret_id{};
    std::string secret_key{};
    std::vector<Record> records{};
    std::vector<Failure> failures{};
  };

  // One POST as the fake received it.
  struct Call {
    std::string action{};  // X-TC-Action
    std::string host{};    // the Host header
    std::string domain{};  // the body's "Domain"
    std::string code{};    // the error code answered; "" for none
    std::string body{};
  };

  // Starts the fake and waits for it to be ready.
  explicit FakeTencentCloudApi(const Options& options);
  ~FakeTencentCloudApi();
  FakeTencentCloudApi(const FakeTencentCloudApi&) = delete;
  FakeTencentCloudApi& operator=(const FakeTencentCloudApi&) = delete;

  bool ready() const { return port_ != 0; }
  // Why the fake is not ready (with what it wrote to standard error); "" when it is.
  const std::string& StartError() const { return start_error_; }

  // "http://127.0.0.1:<port>".
  std::string Origin() const;
  std::uint16_t port() const { return port_; }

  // The POSTs so far, in the order they were answered.
  std::vector<Call> Calls() const;
  // How many `action` calls arrived ("DescribeRecordList", "ModifyDynamicDNS"), signature right
  // or wrong; -1 when the fake could not be asked.
  int Count(std::string_view action) const;

 private:
  // The body of a GET of `path`; "" when the fake did not answer.
  std::string get(std::string_view path) const;
  void stop();

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::uint16_t port_ = 0;
  std::string start_error_;
};

}  // namespace vantrel::testing
