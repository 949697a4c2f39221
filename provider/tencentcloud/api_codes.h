// How the record client takes the error codes of API 3.0 replies (Response.Error.Code): the one
// place that decides whether a code concerns the call, the domain or record it names, or the
// whole API key. Nothing looks at message texts.
//
// The codes, as DNSPod's API 3.0 documents them ("错误码",
// https://cloud.tencent.com/document/api/1427/56192; the international site's "Error Codes",
// https://www.tencentcloud.com/document/api/1157/49044; the same table as Tencent Cloud's own SDK
// has it, tencentcloud/dnspod/v20210323/errors.go of
// https://github.com/TencentCloud/tencentcloud-sdk-go), by what they concern:
//  - The key or the account, so every further call with it would be refused too: "AuthFailure"
//    and its other sub-codes ("AuthFailure.InvalidAuthorization", ".InvalidSecretId",
//    ".MFAFailure", ".SecretIdNotFound", ".SignatureFailure", ".TokenFailure": the key is
//    unknown, disabled or not an API key, or the signature is wrong). They pause the record API
//    for every domain the way DNSPod's failed login "-1" does (AccountPause::kGrowing).
//  - A request-rate limit: "RequestLimitExceeded" and its sub-codes (per account, per IP,
//    ".RequestLimitExceeded" for DNSPod's own API limit), and
//    "LimitExceeded.FailedLoginLimitExceeded" (the account is banned after too many failed
//    logins): they pause the record API as DNSPod's "-2" does (AccountPause::kHour).
//  - A domain or record that the key may not touch: "AuthFailure.UnauthorizedOperation" and
//    "UnauthorizedOperation" with its sub-codes ("UnauthorizedOperation.NotAllowedCAMResource"
//    among them) are CAM denials, and DNSPod's calls are authorized per domain
//    (qcs::dnspod::uin/${uin}:domain/{DomainId},
//    https://cloud.tencent.com/document/product/302/105719), so a policy limited to some domains
//    refuses the others. "LimitExceeded" and its other sub-codes are quotas of a domain's plan or
//    of a record ("LimitExceeded.RecordTtlLimit", ".AAAACountLimit", ".SubdomainRollLimit",
//    ".SubdomainLevelLimit", ...). These fail that record alone, pause nothing, and the next run
//    tries it again.
//  - "AuthFailure.SignatureExpire": "Timestamp 和服务器时间相差不得超过五分钟" (the timestamp may
//    differ from the server's clock by five minutes at most). This machine's clock is off, not
//    the key: the record fails with a reason that says so, and every run tries again.
//  - "ResourceNotFound.NoDataOfRecord" ("记录列表为空", an empty record list): DescribeRecordList
//    found no record of the name and type asked for: "record not found".
//  - Every other code fails the one call that got it.
// Codes match exactly, or as a prefix followed by "."; "AuthFailureX" is not "AuthFailure".
#pragma once

#include <string>
#include <string_view>

#include "provider/account_pause.h"

namespace vantrel {

struct ApiCodeClass {
  enum class Kind {
    kCallFailed,       // a failure of this call alone
    kResourceRefused,  // the domain or the record is refused to the key, or at a quota
    kClockOff,         // this machine's clock is too far off the server's
    kRecordNotFound,   // no record of that name and type
    kAccountRefused,   // the key or the account is refused, or a request limit is reached
  };
  Kind kind = Kind::kCallFailed;
  AccountPause pause = AccountPause::kGrowing;  // kAccountRefused only
  // A fixed English sentence saying what happened, for the log and the status line. It never
  // holds anything received, so no secret can reach it.
  std::string_view reason;

  friend bool operator==(const ApiCodeClass&, const ApiCodeClass&) = default;
};

ApiCodeClass ClassifyApiCode(std::string_view code);

// `message` (an Error.Message as received) when it may be shown, or "" when it holds
// `secret_key` (which an API might echo back); also "" for an empty key, which would match
// anything.
std::string ShowableMessage(std::string_view message, std::string_view secret_key);

}  // namespace vantrel
