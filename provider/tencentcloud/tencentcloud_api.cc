#include "provider/tencentcloud/tencentcloud_api.h"

#include <chrono>
#include <utility>

#include "provider/record_chooser.h"
#include "provider/tencentcloud/api_codes.h"
#include "provider/tencentcloud/api_reply.h"
#include "support/text.h"

namespace vantrel {

std::int64_t WallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TencentCloudApi::TencentCloudApi(std::string secret_id, std::string secret_key,
                                 ApiEndpoint endpoint, HttpExchange& exchange, WallClock now)
    : secret_id_(std::move(secret_id)),
      secret_key_(std::move(secret_key)),
      endpoint_(std::move(endpoint)),
      exchange_(exchange),
      now_(std::move(now)) {}

TencentCloudApi::TencentCloudApi(std::string secret_id, std::string secret_key,
                                 std::string_view origin, HttpExchange& exchange, WallClock now)
    : TencentCloudApi(std::move(secret_id), std::move(secret_key), ApiEndpoint{}, exchange,
                      std::move(now)) {
  Result<ApiEndpoint> endpoint = ParseApiEndpoint(origin);
  endpoint_ = std::move(endpoint.value);
  endpoint_error_ = std::move(endpoint.error);
}

Result<std::string> TencentCloudApi::post(const Result<ApiRequest>& request) {
  if (!endpoint_error_.ok()) return {{}, endpoint_error_};
  // The SecretId goes into the Authorization header as it is: a line break in it would end the
  // header there and start one of its own. Tencent Cloud makes SecretIds of letters and digits.
  if (!IsLettersAndDigits(secret_id_)) {
    return {{}, Error::Fail("the SecretId holds a character other than a letter or digit")};
  }
  if (!request.error.ok()) return {{}, request.error};
  RequestBody body{.content_type = {}, .headers = {}, .bytes = request.value.body};
  for (const auto& [name, value] : request.value.headers) {
    if (name == "Content-Type") {
      body.content_type = value;
    } else {
      body.headers.push_back(name + ": " + value);
    }
  }
  Result<std::string> reply = exchange_.Post(request.value.url, body);
  if (!reply.error.ok()) {
    return {{}, Error::Fail(ErrorKind::kNoAnswer, reply.error.Message(), reply.error.Code())};
  }
  return reply;
}

Error TencentCloudApi::apiError(const std::string& code, const std::string& message) const {
  const ApiCodeClass found = ClassifyApiCode(code);
  ErrorKind kind = ErrorKind::kRejected;
  switch (found.kind) {
    case ApiCodeClass::Kind::kCallFailed:
    case ApiCodeClass::Kind::kResourceRefused:
    case ApiCodeClass::Kind::kClockOff:
      break;
    case ApiCodeClass::Kind::kRecordNotFound:
      kind = ErrorKind::kNotFound;
      break;
    case ApiCodeClass::Kind::kAccountRefused:
      kind = AccountRefusalKind(found.pause);
      break;
  }
  // The API's own words say most; only a clock that is off is better explained by ours.
  std::string shown = found.kind == ApiCodeClass::Kind::kClockOff
                          ? std::string(found.reason)
                          : ShowableMessage(message, secret_key_);
  return Error::Fail(kind, std::move(shown), code);
}

Result<FoundRecord> TencentCloudApi::FindRecord(const std::string& domain, const std::string& name,
                                                const std::string& type,
                                                const RecordChoice& choice) {
  const ApiKey key{secret_id_, secret_key_};
  // One page is enough: the call asks for this name and type alone ("Subdomain", "RecordType":
  // only records of that host header are returned), so the first record listed is the first
  // match, however many the domain holds beyond the page's 100 ("Limit", default 100, at most
  // 3000; https://cloud.tencent.com/document/api/1427/56166). A choice of line is made here, not
  // with the call's own "RecordLine" or "RecordLineId" filter, so that the same request serves
  // every choice and a record missing on its line can be told from the lines there are: each
  // listed record carries "Line" and "LineId" (RecordListItem, the same page).
  Result<std::string> reply =
      post(BuildDescribeRecordList(endpoint_, key, now_(), domain, name, type));
  if (!reply.error.ok()) return {{}, reply.error};
  RecordListReply list;
  if (Error e = DecodeRecordListReply(reply.value, list); !e.ok()) {
    return {{}, Error::Fail(ErrorKind::kNoAnswer, e.Message())};
  }
  RecordChooser chooser(domain, name, type, choice);
  if (list.Error) {
    Error error = apiError(list.Error->Code, list.Error->Message);
    if (error.IsNotFound()) {
      error = Error::Fail(ErrorKind::kNotFound, chooser.NotFoundMessage(""), error.Code());
    }
    return {{}, error};
  }
  const RecordItem* meant = nullptr;
  for (const RecordItem& item : list.RecordList) {
    if (chooser.Offer(item.RecordId, item.Name, item.Type, item.Line, item.LineId)) meant = &item;
  }
  if (meant == nullptr) {
    return {{}, Error::Fail(ErrorKind::kNotFound, chooser.NotFoundMessage(""))};
  }
  return {chooser.Found(FoundRecord{meant->RecordId, meant->Name, meant->Type, meant->Value,
                                    meant->Line, meant->LineId, meant->TTL}),
          Error()};
}

Error TencentCloudApi::SetRecord(const std::string& domain, const FoundRecord& record,
                                 const std::string& value) {
  const ApiKey key{secret_id_, secret_key_};
  // ModifyDynamicDNS takes no status and no weight (Domain, DomainId, SubDomain, RecordId,
  // RecordLine, RecordLineId, Value, Ttl; https://cloud.tencent.com/document/api/1427/56158):
  // it sets the value, and what it is not told besides the TTL is not its to reset.
  const DynamicDnsChange change{.domain = domain,
                                .sub_domain = record.name,
                                .record_id = record.id,
                                .record_line = record.line,
                                .record_line_id = record.line_id,
                                .value = value,
                                .ttl = record.ttl};
  Result<std::string> reply = post(BuildModifyDynamicDns(endpoint_, key, now_(), change));
  if (!reply.error.ok()) return reply.error;
  StatusReply status;
  if (Error e = DecodeStatusReply(reply.value, status); !e.ok()) {
    return Error::Fail(ErrorKind::kNoAnswer, e.Message());
  }
  if (status.Error) return apiError(status.Error->Code, status.Error->Message);
  return Error();
}

}  // namespace vantrel
