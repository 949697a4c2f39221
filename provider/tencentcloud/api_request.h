// The two requests of the record client, as signed JSON POSTs to DNSPod's API 3.0 (version
// 2021-03-23, service "dnspod"):
//  - DescribeRecordList: https://cloud.tencent.com/document/api/1427/56166 (Domain, Subdomain,
//    RecordType);
//  - ModifyDynamicDNS: https://cloud.tencent.com/document/api/1427/56158 (Domain, SubDomain,
//    RecordId, RecordLine, RecordLineId, Value; RecordLine is required, RecordLineId wins over it
//    when both are given).
// Each request goes to the endpoint's "/" with the headers X-TC-Action, X-TC-Version,
// X-TC-Timestamp, Content-Type and Authorization (provider/tencentcloud/tc3_signature.h); no
// X-TC-Region, which neither call takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace vantrel {

inline constexpr std::string_view kDnspodService = "dnspod";
inline constexpr std::string_view kDnspodApiVersion = "2021-03-23";

inline constexpr std::string_view kDescribeRecordList = "DescribeRecordList";
inline constexpr std::string_view kModifyDynamicDns = "ModifyDynamicDNS";

// Where requests go: a published origin in production (the build's VANTREL_API3_ORIGIN, or
// VANTREL_API3_ORIGIN_INTERNATIONAL for accounts of dnspod.com), a loopback fake in tests.
struct ApiEndpoint {
  std::string origin;  // "https://dnspod.tencentcloudapi.com", without a trailing "/"
  std::string host;    // "dnspod.tencentcloudapi.com": the authority, as the Host header carries
                       // it (with the port when the origin names one) and the signature covers it
};

// Checks `origin`: "http://" or "https://", a host (a name, an IPv4 address or an IPv6 address in
// brackets) and an optional port, then at most one "/". A user, a path, a query or a fragment
// fail, and so does anything else that no HTTP client would send as a Host header.
Result<ApiEndpoint> ParseApiEndpoint(std::string_view origin);

// A Tencent Cloud API key. SecretKey never leaves the signature (tc3_signature.h).
struct ApiKey {
  std::string_view secret_id;
  std::string_view secret_key;
};

// One request, ready to be posted.
struct ApiRequest {
  std::string url;   // the endpoint's origin + "/"
  std::string body;  // JSON, UTF-8
  // Name and value: X-TC-Action, X-TC-Version, X-TC-Timestamp, Content-Type, Authorization.
  std::vector<std::pair<std::string, std::string>> headers;
};

// A signed POST of `body` for `action`, made at `timestamp` (seconds since 1970). Fails only when
// the signature does.
Result<ApiRequest> BuildApiRequest(const ApiEndpoint& endpoint, const ApiKey& key,
                                   std::string_view action, std::string body,
                                   std::int64_t timestamp);

// DescribeRecordList with {"Domain":…,"Subdomain":…,"RecordType":…}.
Result<ApiRequest> BuildDescribeRecordList(const ApiEndpoint& endpoint, const ApiKey& key,
                                           std::int64_t timestamp, std::string_view domain,
                                           std::string_view subdomain,
                                           std::string_view record_type = "A");

// What ModifyDynamicDNS is to set: the record as DescribeRecordList gave it, and its new value.
// (The empty initializers let designated initializers name only the fields they set.)
struct DynamicDnsChange {
  std::string_view domain{};
  std::string_view sub_domain{};
  std::string_view record_id{};  // decimal digits, sent as a JSON number
  std::string_view record_line{};
  std::string_view record_line_id{};  // left out of the body when empty
  std::string_view value{};
  // The record's TTL as listed, sent back as "Ttl" so that the change keeps it (without one the
  // API sets the domain's default TTL); left out when empty or not decimal digits.
  std::string_view ttl{};
};

// ModifyDynamicDNS with {"Domain":…,"SubDomain":…,"RecordId":…,"RecordLine":…,
// ["RecordLineId":…,]"Value":…[,"Ttl":…]}. Fails when record_id is not decimal digits.
Result<ApiRequest> BuildModifyDynamicDns(const ApiEndpoint& endpoint, const ApiKey& key,
                                         std::int64_t timestamp, const DynamicDnsChange& change);

}  // namespace vantrel
