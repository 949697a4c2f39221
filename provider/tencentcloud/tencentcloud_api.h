// The record API over DNSPod's API 3.0, signed with a Tencent Cloud API key: DescribeRecordList
// finds a record and ModifyDynamicDNS sets its value (provider/tencentcloud/tencentcloud.h has
// the steps, provider/record_api.h the contract).
//
// Error codes (api_codes.h) become kinds: a refused key (AuthFailure*) kAccountRefused, a
// request limit (RequestLimitExceeded*, LimitExceeded.FailedLoginLimitExceeded) kAccountHeld,
// ResourceNotFound.NoDataOfRecord kNotFound, anything else kRejected: among them a domain or
// record that the key may not touch (UnauthorizedOperation*, AuthFailure.UnauthorizedOperation),
// a quota of the domain or record (LimitExceeded*) and an expired signature. Errors carry the
// code, and as message the API's own when it does not hold the secret key; for an expired
// signature, api_codes.h's reason, which says that this machine's clock is off. A failed
// exchange or an undecodable reply is kNoAnswer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "provider/http/http_exchange.h"
#include "provider/record_api.h"
#include "provider/tencentcloud/api_request.h"

namespace vantrel {

class TencentCloudApi final : public RecordApi {
 public:
  // Seconds since the epoch, for the requests' timestamps.
  using WallClock = std::function<std::int64_t()>;

  // A client that posts through `exchange` (which must outlive it) to `endpoint`, signing with
  // the key (`secret_id`, `secret_key`) and the time `now` gives.
  TencentCloudApi(std::string secret_id, std::string secret_key, ApiEndpoint endpoint,
                  HttpExchange& exchange, WallClock now);
  // The same for the endpoint at `origin` (ParseApiEndpoint); when it is no valid origin, every
  // call fails with ParseApiEndpoint's error, sending nothing.
  // Either way, a `secret_id` with anything other than ASCII letters and digits fails every
  // call, sending nothing: "the SecretId holds a character other than a letter or digit".
  TencentCloudApi(std::string secret_id, std::string secret_key, std::string_view origin,
                  HttpExchange& exchange, WallClock now);

  std::string_view Name() const override { return "Tencent Cloud"; }
  Result<FoundRecord> FindRecord(const std::string& domain, const std::string& name,
                                 const std::string& type, const RecordChoice& choice) override;
  Error SetRecord(const std::string& domain, const FoundRecord& record,
                  const std::string& value) override;

 private:
  // Posts `request`; the reply body, or the exchange's error as kNoAnswer.
  Result<std::string> post(const Result<ApiRequest>& request);
  // The error for a reply's Error.Code and Error.Message.
  Error apiError(const std::string& code, const std::string& message) const;

  std::string secret_id_;
  std::string secret_key_;
  ApiEndpoint endpoint_;
  Error endpoint_error_;  // why the origin given is unusable; success for a good one
  HttpExchange& exchange_;
  WallClock now_;
};

// The wall clock in seconds, for TencentCloudApi.
std::int64_t WallClockSeconds();

}  // namespace vantrel
