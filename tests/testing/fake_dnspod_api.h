// A stand-in for the DNSPod record API on a loopback HTTPS server: it answers "Record.List",
// "Record.Ddns" and "Record.Modify" form posts with JSON shaped like the provider's (status object,
// domain and info sections, NS records at the apex, numeric and null fields the client has to
// skip), keeps the records of each domain, applies successful updates, checks the login, and
// records every call with its decoded form. Failures can be switched on per domain and call.
//
//   FakeDnspodApi api("13490,6b59...");
//   api.AddRecord("example.com", {.id = "11", .name = "www", .value = "198.51.100.1"});
//   DNSPod dnspod(login, poster_through_an_HttpClient_trusting_TestCaFile(), api.Base());
//
// Safe to use from several threads; the server's threads answer calls concurrently.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/form.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/record_api_json.h"
#include "tests/testing/record_table.h"

namespace vantrel::testing {

class FakeDnspodApi {
 public:
  using Record = ApiRecord;

  // One call as the API received it.
  struct Call {
    std::string endpoint;  // "Record.List", "Record.Ddns", "Record.Modify", or the target
    std::string method;
    Form form;  // the decoded body
  };

  enum class Failure {
    kNone,
    kRefused,      // status code "-15" with a message that must never be shown
    kServerError,  // HTTP 502 with an HTML page instead of JSON
    kBrokenReply,  // announces a JSON body and closes the connection halfway through it
  };

  // Accepts only `login_token` (answers the provider's "Login failed" otherwise).
  explicit FakeDnspodApi(std::string login_token);

  // "https://127.0.0.1:<port>": the client posts to Base() + "/Record.List", "/Record.Ddns" and
  // "/Record.Modify".
  std::string Base() const { return server_.Url(""); }

  void AddRecord(const std::string& domain, Record record);
  // The most records one "Record.List" reply lists (RecordTable::SetPageSize).
  void SetPageSize(std::size_t records);
  // The record of that name and type as the API now holds it; a default one when there is none.
  Record Stored(const std::string& domain, const std::string& name,
                const std::string& type = "A") const;
  // The value of the first record of that name and type; empty when there is none.
  std::string Value(const std::string& domain, const std::string& name,
                    const std::string& type = "A") const;
  // The value of the record with id `id`; empty when there is none.
  std::string ValueOf(const std::string& domain, const std::string& id) const;

  // Makes `endpoint` ("Record.List", "Record.Ddns" or "Record.Modify") fail for `domain` in the
  // given way until set back to kNone.
  void SetFailure(const std::string& endpoint, const std::string& domain, Failure failure);
  // Holds every answer until the next multiple of `grid` since the API was made (the server
  // answers calls concurrently), so that calls in flight together are answered together.
  void SetReplyGrid(std::chrono::milliseconds grid);

  std::vector<Call> Calls() const;
  std::size_t CallCount() const;
  // "Record.List example.com" for every call from index `from` on.
  std::vector<std::string> CallNames(std::size_t from = 0) const;

  // The secret part of the provider's refusal texts: never to be seen in a log.
  static constexpr char kSecretMessage[] = "refused: internal detail 4711";

 private:
  ScriptedReply answer(const RecordedRequest& request);
  Failure failureFor(const std::string& endpoint, const std::string& domain) const;

  const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  RecordTable table_;
  std::map<std::pair<std::string, std::string>, Failure> failures_;
  std::chrono::milliseconds grid_{0};
  std::vector<Call> calls_;
  // Last, so that it stops before the state its handler uses goes away.
  FakeHttpServer server_{FakeHttpServer::Options{.tls = true}};
};

// The fields of an application/x-www-form-urlencoded body ('+' is a space, %XX a byte).
Form DecodeFormBody(std::string_view body);

}  // namespace vantrel::testing
