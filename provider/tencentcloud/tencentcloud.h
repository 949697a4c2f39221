// Tencent Cloud: the pieces of the record client that speaks DNSPod's API 3.0 with a Tencent
// Cloud API key (SecretId and SecretKey, made in the CAM console) instead of a DNSPod token.
// Each piece has one header:
//   tc3_signature.h  TC3-HMAC-SHA256, the request signature ("signature v3")
//   api_request.h    the endpoints and the two signed requests, DescribeRecordList and
//                    ModifyDynamicDNS (JSON bodies: json_text.h)
//   api_reply.h      the replies and their decoding
//   api_codes.h      what an error code means: the call, the domain or record, or the whole
//                    key
//
// One update of the A record `prefix` of `domain` to `value`:
//   1. BuildDescribeRecordList(endpoint, key, now, domain, prefix, "A"), posted to request.url
//      with request.headers and request.body; DecodeRecordListReply on the reply body.
//   2. A reply with Error set: ClassifyApiCode(Error.Code) says whether the record is missing
//      ("ResourceNotFound.NoDataOfRecord"), the key is refused or a request limit reached (pause
//      the record API for every domain, AccountPause as for DNSPod's own codes), or only the
//      call, the domain or the record failed (a CAM policy that leaves the domain out, a quota,
//      a clock that is off).
//   3. Otherwise FindRecord(reply.RecordList, prefix, "A") is the record (TencentCloudApi picks
//      the first on a line, or the one of an id, where the record section chooses one); none:
//      "record not found".
//   4. Only when its Value differs from `value`: BuildModifyDynamicDns with the record's
//      RecordId, Line and LineId and the new value; DecodeStatusReply on the reply, and step 2
//      for an Error. Never a write when the value already matches (DNSPod counts such writes as
//      abuse).
// The endpoint is the build's API 3.0 origin for accounts of dnspod.cn and its international
// one for dnspod.com (ParseApiEndpoint; tests give a loopback origin). `now` is the wall clock in
// seconds: the API refuses a timestamp more than five minutes off its own.
//
// The secret key is a secret like the DNSPod token: it reaches only the signature, which wipes
// its copies (tc3_signature.h); the texts made here (requests, errors, reasons) never hold it,
// and an API message that echoes it is not to be shown (ShowableMessage).
//
// Every function here is safe to call from several threads at once; none keeps state.
#pragma once

#include "provider/tencentcloud/api_codes.h"
#include "provider/tencentcloud/api_reply.h"
#include "provider/tencentcloud/api_request.h"
#include "provider/tencentcloud/tc3_signature.h"
