// TC3-HMAC-SHA256, the request signature of Tencent Cloud API 3.0 ("signature v3"), as Tencent
// Cloud documents it: https://www.tencentcloud.com/document/api/1157/49029 (DNSPod's copy of the
// page on the international site; the same text is on every product's "Signature v3" page).
//
// vantrel signs one shape of request only: a POST of a JSON body to "/" with no query string,
// over three headers in this order, names and values in lower case, as the documentation's
// current worked example does:
//   content-type:application/json; charset=utf-8
//   host:<the endpoint's host, as the Host header carries it>
//   x-tc-action:<the action>
// The steps, in the documentation's words:
//   CanonicalRequest = "POST\n/\n\n" + CanonicalHeaders + "\n" + SignedHeaders + "\n" +
//                      HashedRequestPayload                     (hex SHA-256 of the body)
//   StringToSign     = "TC3-HMAC-SHA256\n" + timestamp + "\n" + CredentialScope + "\n" +
//                      hex SHA-256 of CanonicalRequest
//   CredentialScope  = date + "/" + service + "/tc3_request"   (date: UTC date of timestamp)
//   SecretSigning    = HMAC(HMAC(HMAC("TC3" + SecretKey, date), service), "tc3_request")
//   Signature        = hex HMAC(SecretSigning, StringToSign)
// SHA-256 and HMAC-SHA256 come from OpenSSL's libcrypto. The copy of the secret key made here and
// the keys derived from it are wiped from memory once a signature is made; no text produced here
// holds any of them.
//
// Every function is safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

namespace vantrel {

inline constexpr std::string_view kTc3Algorithm = "TC3-HMAC-SHA256";
// The body's media type, as the Content-Type header carries it and the signature covers it.
inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
inline constexpr std::string_view kTc3SignedHeaders = "content-type;host;x-tc-action";

// What one signature covers. The views must outlive the calls that take the request.
struct Tc3Request {
  std::string_view host;       // "dnspod.tencentcloudapi.com", as the Host header carries it
  std::string_view service;    // "dnspod": the endpoint's first label
  std::string_view action;     // "DescribeRecordList", as X-TC-Action carries it
  std::string_view payload;    // the body, byte for byte
  std::int64_t timestamp = 0;  // seconds since 1970 (UTC), as X-TC-Timestamp carries it
};

// "YYYY-MM-DD": the UTC date of `timestamp`.
std::string Tc3Date(std::int64_t timestamp);

// The steps above; each fails only when libcrypto does (its error text then).
Result<std::string> Tc3CanonicalRequest(const Tc3Request& request);
Result<std::string> Tc3StringToSign(const Tc3Request& request);
Result<std::string> Tc3Signature(std::string_view secret_key, const Tc3Request& request);

// The Authorization header's value:
//   TC3-HMAC-SHA256 Credential=<SecretId>/<CredentialScope>, SignedHeaders=content-type;host;
//   x-tc-action, Signature=<Signature>
Result<std::string> Tc3Authorization(std::string_view secret_id, std::string_view secret_key,
                                     const Tc3Request& request);

}  // namespace vantrel
