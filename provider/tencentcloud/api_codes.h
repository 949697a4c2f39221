// How the record client takes the error codes of API 3.0 replies (Response.Error.Code): the one
// place that decides whether a code concerns the record, the call, or the whole API key. Nothing
// looks at message texts.
//
// The codes, as DNSPod's API 3.0 documents them ("错误码",
// https://cloud.tencent.com/document/api/1427/56192; the international site's "Error Codes",
// https://www.tencentcloud.com/document/api/1157/49044):
//  - "AuthFailure" and "AuthFailure.*" (the key is unknown, disabled or not an API key, the
//    signature is wrong or expired, the request is not authorized) and "UnauthorizedOperation"
//    and "UnauthorizedOperation.*" (a CAM policy does not allow the call): the key is refused,
//    and every further call with it would be refused too. They pause the record API for every
//    domain the way DNSPod's failed login "-1" does (AccountPause::kGrowing).
//  - "RequestLimitExceeded" and "RequestLimitExceeded.*" (requests beyond the frequency limit,
//    per account or per IP) and "LimitExceeded" and "LimitExceeded.*" (beyond a quota; DNSPod's
//    own "LimitExceeded.FailedLoginLimitExceeded" bans the account after too many failed logins):
//    a limit, which pauses the record API as DNSPod's "-2" does (AccountPause::kHour). DNSPod's
//    other "LimitExceeded.*" codes concern record quotas (TTL, round-robin records, subdomain
//    levels) that neither call of the client should meet; should one come, pausing sends less,
//    never more.
//  - "AuthFailure.SignatureExpire": "Timestamp 和服务器时间相差不得超过五分钟" (the timestamp may
//    differ from the server's clock by five minutes at most). Its reason says that this machine's
//    clock is off.
//  - "ResourceNotFound.NoDataOfRecord" ("记录列表为空", an empty record list): DescribeRecordList
//    found no record of the name and type asked for: "record not found".
//  - Every other code fails the one call that got it.
// Codes match exactly, or as a prefix followed by "."; "AuthFailureX" is not "AuthFailure".
#pragma once

#include <string>
#include <string_view>

#include "provider/dnspod/account_codes.h"

namespace vantrel {

struct ApiCodeClass {
  enum class Kind {
    kCallFailed,      // a failure of this call alone
    kRecordNotFound,  // no record of that name and type
    kAccountRefused,  // the key or the account is refused, or a limit is reached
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
