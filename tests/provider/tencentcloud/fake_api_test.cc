// The loopback fake of the API 3.0 endpoint (tests/fakes/tencentcloud_api.py) against the
// client's pieces: requests built and signed here, posted with libcurl, checked there by the
// fake's own signature code, answered as scripted, and decoded and classified here.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "provider/tencentcloud/tencentcloud.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/fake_tencentcloud_api.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using vantrel::testing::FakeTencentCloudApi;
using vantrel::testing::IsOk;
using Kind = ApiCodeClass::Kind;

constexpr char kSecretId[] = "AKIDvantrelFakeTest000000000000000";
constexpr char kSecretKey[] = "vantrel-fake-secret-key-0123456789";
constexpr ApiKey kKey{.secret_id = kSecretId, .secret_key = kSecretKey};
const std::string kTelecomLine = "\xE7\x94\xB5\xE4\xBF\xA1";  // 电信

// The fake holds timestamps against the clock and refuses one 600 seconds old, so requests here
// need the current time, not a fixed number.
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The HTTP status is not kept: a response of whatever status is a completed exchange with an empty
// error, and the API's verdict has to be read from the body.
struct Posted {
  std::string body;
  std::string error;  // curl's, when the exchange failed
};

// libcurl may deliver a response in several pieces, so each is appended. Returning less than the
// full byte count would make it abort the transfer with a write error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// POSTs `request` to `url` (request.url unless given) with libcurl, directly or through `proxy`,
// within 10 s; `headers` replaces the request's headers when given.
Posted post(const ApiRequest& request, const std::string& url = "", const std::string& proxy = "",
            const std::optional<std::vector<std::string>>& headers = std::nullopt) {
  Posted posted;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return {.body = "", .error = "curl_easy_init failed"};
  // A header name with a colon and no value makes libcurl drop a header it would add itself.
  // Otherwise it may send Expect: 100-continue with a larger body and wait for an interim answer.
  curl_slist* list = curl_slist_append(nullptr, "Expect:");
  if (headers) {
    // These are complete header lines. A Host line among them replaces the one libcurl derives
    // from the URL, without changing where it connects.
    for (const std::string& h : *headers) list = curl_slist_append(list, h.c_str());
  } else {
    for (const auto& [name, value] : request.headers) {
      list = curl_slist_append(list, (name + ": " + value).c_str());
    }
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.empty() ? request.url.c_str() : url.c_str());
  // An empty proxy text switches proxies off, including those set by environment variables. In the
  // no-proxy list "*" exempts every host, while "" keeps a no_proxy variable from bypassing the
  // proxy asked for.
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy.empty() ? "*" : "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  // libcurl keeps only this pointer, so the request must live until curl_easy_perform returns. The
  // size set next replaces a search for a terminating null.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &posted.body);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) posted.error = curl_easy_strerror(code);
  // The handle uses this list without copying it, so it is freed only after the transfer.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return posted;
}

// The error code of a reply, "" for none; fails the test when the reply does not decode.
std::string errorCode(const Posted& posted) {
  EXPECT_EQ(posted.error, "");
  StatusReply reply;
  EXPECT_THAT(DecodeStatusReply(posted.body, reply), IsOk()) << posted.body;
  return reply.Error ? reply.Error->Code : "";
}

class FakeApiTest : public ::testing::Test {
 protected:
  ApiEndpoint endpoint(const FakeTencentCloudApi& api) {
    Result<ApiEndpoint> parsed = ParseApiEndpoint(api.Origin());
    EXPECT_THAT(parsed.error, IsOk());
    return parsed.value;
  }

  // The default timestamp is evaluated at each call, so every request is signed for its own moment
  // unless a test passes an older time or another key.
  Result<ApiRequest> describe(const FakeTencentCloudApi& api, std::string_view domain,
                              std::int64_t timestamp = now(), const ApiKey& key = kKey) {
    return BuildDescribeRecordList(endpoint(api), key, timestamp, domain, "home");
  }
};

TEST_F(FakeApiTest, AcceptsARightSignatureAndRefusesATamperedOne) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "example.com", .name = "home", .value = "198.51.100.1"}}});
  ASSERT_TRUE(api.ready()) << api.StartError();

  // The altered body, Host and timestamp below all start from this request and keep its signature,
  // so each differs from the accepted one in a single respect.
  const Result<ApiRequest> right = describe(api, "example.com");
  ASSERT_THAT(right.error, IsOk());
  const Posted accepted = post(right.value);
  EXPECT_EQ(errorCode(accepted), "");
  RecordListReply list;
  ASSERT_THAT(DecodeRecordListReply(accepted.body, list), IsOk());
  ASSERT_NE(FindRecord(list.RecordList, "home"), nullptr);
  EXPECT_EQ(FindRecord(list.RecordList, "home")->Value, "198.51.100.1");

  // The body changed after signing.
  ApiRequest other_body = right.value;
  // Both names have four letters, so the body keeps its length and only its content no longer fits
  // the signature.
  other_body.body.replace(other_body.body.find("home"), 4, "www2");
  EXPECT_EQ(errorCode(post(other_body)), "AuthFailure.SignatureFailure");

  // Signed with another key.
  const Result<ApiRequest> other_key =
      describe(api, "example.com", now(), {.secret_id = kSecretId, .secret_key = "wrong"});
  ASSERT_THAT(other_key.error, IsOk());
  EXPECT_EQ(errorCode(post(other_key.value)), "AuthFailure.SignatureFailure");

  // Another Host than the one signed, and another timestamp in the header than the one signed.
  std::vector<std::string> other_host = {"Host: dnspod.tencentcloudapi.com"};
  std::vector<std::string> other_time;
  // Both lists keep the original Authorization. other_host has a Host line in front, and
  // other_time would turn 1700000000 into 1699999999. One second is far from expiry, so the
  // refusal has to come from the signature.
  for (const auto& [name, value] : right.value.headers) {
    other_host.push_back(name + ": " + value);
    other_time.push_back(
        name + ": " + (name == "X-TC-Timestamp" ? std::to_string(std::stoll(value) - 1) : value));
  }
  EXPECT_EQ(errorCode(post(right.value, "", "", other_host)), "AuthFailure.SignatureFailure");
  EXPECT_EQ(errorCode(post(right.value, "", "", other_time)), "AuthFailure.SignatureFailure");

  // An unknown SecretId, and a signature made ten minutes ago.
  const Result<ApiRequest> unknown_id =
      describe(api, "example.com", now(), {.secret_id = "AKIDunknown", .secret_key = kSecretKey});
  ASSERT_THAT(unknown_id.error, IsOk());
  EXPECT_EQ(errorCode(post(unknown_id.value)), "AuthFailure.SecretIdNotFound");
  // This signature is right for its own timestamp; only its age of 600 seconds gets it refused.
  const Result<ApiRequest> stale = describe(api, "example.com", now() - 600);
  ASSERT_THAT(stale.error, IsOk());
  const std::string stale_code = errorCode(post(stale.value));
  EXPECT_EQ(stale_code, "AuthFailure.SignatureExpire");
  // A local clock that runs wrong produces the same refusal, so the reason has to point there.
  EXPECT_THAT(std::string(ClassifyApiCode(stale_code).reason), HasSubstr("clock"));

  // The fake answered each call as it says it did, and counted every one.
  std::vector<std::string> codes;
  std::vector<std::string> hosts;
  // The entries come in the order of the seven posts above; the fourth is the one with the
  // replaced Host.
  for (const FakeTencentCloudApi::Call& call : api.Calls()) {
    codes.push_back(call.code);
    hosts.push_back(call.host);
  }
  const std::string loopback = "127.0.0.1:" + std::to_string(api.port());
  EXPECT_THAT(hosts, ElementsAre(loopback, loopback, loopback, "dnspod.tencentcloudapi.com",
                                 loopback, loopback, loopback));
  EXPECT_THAT(codes, ElementsAre("", "AuthFailure.SignatureFailure", "AuthFailure.SignatureFailure",
                                 "AuthFailure.SignatureFailure", "AuthFailure.SignatureFailure",
                                 "AuthFailure.SecretIdNotFound", "AuthFailure.SignatureExpire"));
  // Refused calls count as well: only the first of the seven succeeded.
  EXPECT_EQ(api.Count("DescribeRecordList"), 7);
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 0);
}

// One update as tencentcloud.h lays it out: list, pick, and write only when the value differs.
struct Update {
  std::optional<ApiCodeClass> refused;  // the class of the error code that stopped it
  Error error;                          // a reply that did not decode, or no record
  bool written = false;
};

// Signs and posts the list call, picks the record and, if needed, signs and posts the change. Each
// early return leaves written false, so true means the change was answered without an error.
Update updateRecord(const ApiEndpoint& endpoint, std::string_view domain, std::string_view value) {
  Update update;
  const Result<ApiRequest> list_request =
      BuildDescribeRecordList(endpoint, kKey, now(), domain, "home");
  if (!list_request.error.ok()) return {.refused = std::nullopt, .error = list_request.error};
  const Posted listed = post(list_request.value);
  RecordListReply list;
  // curl's own error is not consulted here: an exchange that brings no body gives an empty text,
  // which the decoder refuses as an unexpected end of input.
  if (Error e = DecodeRecordListReply(listed.body, list); !e.ok()) {
    return {.refused = std::nullopt, .error = e};
  }
  // Comes before the search, because an error reply has no records and FindRecord would turn a
  // refusal into "record not found".
  if (list.Error) return {.refused = ClassifyApiCode(list.Error->Code), .error = {}};
  const RecordItem* record = FindRecord(list.RecordList, "home");
  if (record == nullptr) return {.refused = std::nullopt, .error = Error::Fail("record not found")};
  if (record->Value == value) return update;
  // The listed name, id, line and line id go back unchanged, so the write addresses the record
  // that was compared. It gets a timestamp of its own.
  const Result<ApiRequest> change = BuildModifyDynamicDns(endpoint, kKey, now(),
                                                          {.domain = domain,
                                                           .sub_domain = record->Name,
                                                           .record_id = record->RecordId,
                                                           .record_line = record->Line,
                                                           .record_line_id = record->LineId,
                                                           .value = value});
  if (!change.error.ok()) return {.refused = std::nullopt, .error = change.error};
  StatusReply status;
  if (Error e = DecodeStatusReply(post(change.value).body, status); !e.ok()) {
    return {.refused = std::nullopt, .error = e};
  }
  if (status.Error) return {.refused = ClassifyApiCode(status.Error->Code), .error = {}};
  update.written = true;
  return update;
}

TEST_F(FakeApiTest, AnswersEachDomainAsScripted) {
  // Failures without an action already stop the list call. write-refused.example has a record and
  // a failure tied to ModifyDynamicDNS, so its list succeeds and its write does not.
  // missing.example, used below, has neither.
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "changed.example", .name = "home", .value = "198.51.100.1"},
                   {.domain = "unchanged.example", .name = "home", .value = "203.0.113.7"},
                   // A line known by its name alone: the write must carry "电信" intact.
                   {.domain = "telecom.example",
                    .name = "home",
                    .value = "198.51.100.2",
                    .line = kTelecomLine,
                    .line_id = ""},
                   {.domain = "write-refused.example", .name = "home", .value = "198.51.100.3"}},
       .failures = {{.domain = "auth.example", .code = "AuthFailure.SecretIdNotFound"},
                    {.domain = "cam.example", .code = "UnauthorizedOperation"},
                    {.domain = "limit.example", .code = "RequestLimitExceeded"},
                    {.domain = "malformed.example", .code = FakeTencentCloudApi::kMalformed},
                    {.domain = "write-refused.example",
                     .code = "LimitExceeded",
                     .action = "ModifyDynamicDNS"}}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  const ApiEndpoint at = endpoint(api);

  const Update changed = updateRecord(at, "changed.example", "203.0.113.7");
  EXPECT_THAT(changed.error, IsOk());
  EXPECT_FALSE(changed.refused);
  EXPECT_TRUE(changed.written);
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 1);
  // The fake keeps the value written: the next run finds nothing to change.
  EXPECT_FALSE(updateRecord(at, "changed.example", "203.0.113.7").written);

  const Update unchanged = updateRecord(at, "unchanged.example", "203.0.113.7");
  EXPECT_THAT(unchanged.error, IsOk());
  EXPECT_FALSE(unchanged.written);

  const Update telecom = updateRecord(at, "telecom.example", "203.0.113.7");
  EXPECT_THAT(telecom.error, IsOk());
  EXPECT_FALSE(telecom.refused);
  EXPECT_TRUE(telecom.written);
  // Neither the repeated run on changed.example nor unchanged.example added a write.
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 2);

  // Similar codes fall into different classes: RequestLimitExceeded concerns the account and
  // pauses it for an hour, LimitExceeded concerns the resource and has a growing pause.
  // missing.example is refused by a code in the reply, not by updateRecord's own "record not
  // found", so its error stays ok.
  const struct {
    std::string domain;
    Kind kind;
    AccountPause pause;
  } refusals[] = {
      {"missing.example", Kind::kRecordNotFound, AccountPause::kGrowing},
      {"auth.example", Kind::kAccountRefused, AccountPause::kGrowing},
      {"cam.example", Kind::kResourceRefused, AccountPause::kGrowing},
      {"limit.example", Kind::kAccountRefused, AccountPause::kHour},
      {"write-refused.example", Kind::kResourceRefused, AccountPause::kGrowing},
  };
  for (const auto& r : refusals) {
    const Update update = updateRecord(at, r.domain, "203.0.113.7");
    EXPECT_THAT(update.error, IsOk()) << r.domain;
    // Has to hold before the next lines read through the optional.
    ASSERT_TRUE(update.refused) << r.domain;
    EXPECT_EQ(update.refused->kind, r.kind) << r.domain;
    EXPECT_EQ(update.refused->pause, r.pause) << r.domain;
    EXPECT_FALSE(update.written) << r.domain;
  }

  const Update malformed = updateRecord(at, "malformed.example", "203.0.113.7");
  EXPECT_THAT(malformed.error, vantrel::testing::FailsWith(HasSubstr("json: ")));
  EXPECT_FALSE(malformed.written);

  // Writes: changed.example, telecom.example, and the refused one of write-refused.example.
  EXPECT_EQ(api.Count("ModifyDynamicDNS"), 3);
  std::vector<std::string> written;
  for (const FakeTencentCloudApi::Call& call : api.Calls()) {
    // A successful write has an empty code, so its entry ends with the space.
    if (call.action == "ModifyDynamicDNS") written.push_back(call.domain + " " + call.code);
  }
  EXPECT_THAT(written, ElementsAre("changed.example ", "telecom.example ",
                                   "write-refused.example LimitExceeded"));
}

// Through an HTTP proxy, as a program whose record API is reached by a proxy variable: the fake
// takes the absolute-form request, and the Host it checks is the international endpoint's.
TEST_F(FakeApiTest, TakesTheInternationalHostThroughAProxy) {
  FakeTencentCloudApi api(
      {.secret_id = kSecretId,
       .secret_key = kSecretKey,
       .records = {{.domain = "example.com", .name = "home", .value = "198.51.100.1"}}});
  ASSERT_TRUE(api.ready()) << api.StartError();
  // Plain http matters here: for an https URL libcurl would ask the proxy for a CONNECT tunnel
  // instead of sending the absolute-form request.
  const Result<ApiEndpoint> international =
      ParseApiEndpoint("http://dnspod.intl.tencentcloudapi.com");
  ASSERT_THAT(international.error, IsOk());
  const Result<ApiRequest> request =
      BuildDescribeRecordList(international.value, kKey, now(), "example.com", "home");
  ASSERT_THAT(request.error, IsOk());
  // The empty code also confirms the signature: it was made for the international name, and the
  // fake checked it against the Host received, not its loopback address.
  EXPECT_EQ(errorCode(post(request.value, "", api.Origin())), "");
  const std::vector<FakeTencentCloudApi::Call> calls = api.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].host, "dnspod.intl.tencentcloudapi.com");
}

}  // namespace
}  // namespace vantrel
