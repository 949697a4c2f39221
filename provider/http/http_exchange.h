// HTTP exchanges with the outside world: posting a form to the record API and asking the echo
// service for this host's public address.
//
// Every exchange has one 10-second limit covering name resolution, connecting, TLS, every
// redirect and the whole body. Certificates are always verified. Redirects are followed by
// our own rules: at most ten requests in a chain (a tenth redirect answer is an error);
// 301/302/303 become a GET without body or content type, and without a Location they are an
// error; 307/308 repeat the method and body, and without a Location they are the reply; any
// other status is the reply; once a chain has reached HTTPS it never continues over another
// scheme. Proxies come from HTTP_PROXY/http_proxy, HTTPS_PROXY/https_proxy and
// NO_PROXY/no_proxy (upper case wins; rules in provider/http/proxy_selection.h); loopback hosts
// never use a proxy. Each request carries the User-Agent "vantrel/<version> (<contact e-mail>)"
// and no other header of ours beyond a body's content type and the header lines the caller
// gives with it. No cookies are kept.
//
// No answer's body is kept beyond kMaxReplyBytes (4 MiB, provider/http/reply_body.h): a longer one
// fails the exchange, and so does a body that cannot be stored for want of memory.
//
// Error texts are libcurl's, passed on unchanged, except our own: "redirect answer <status>
// without a Location header", "redirect from HTTPS to another scheme refused", the texts of
// ReplyBody::FailureText for a body too large or out of memory, and libcurl's own texts for
// CURLE_TOO_MANY_REDIRECTS and CURLE_OPERATION_TIMEDOUT when our redirect loop runs out of
// requests or time. Where libcurl failed (or our loop fails as libcurl would), the error is of
// kind kNoAnswer and its Code() is the CURLcode's number; DescribeExchangeFailure
// (provider/http/exchange_failure.h) words it for people.
//
// All functions and HttpClient's members are safe to call from several threads at once.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "provider/http/request_body.h"
#include "support/error.h"
#include "support/form.h"

namespace vantrel {

// How exchanges are made. Release builds use the defaults.
struct HttpSettings {
  std::chrono::milliseconds timeout{10'000};  // the whole exchange, redirects included
  // Where trusted roots come from (provider/http/trust_store.h). Both empty: the system's hashed CA
  // directory, else its bundle. Tests and benchmarks point one of them at their own CA.
  std::string ca_file;  // set: this bundle alone
  std::string ca_dir;   // set (and no ca_file): this directory instead of the system's
  // How long a pooled libcurl handle, with its connections, TLS sessions and parsed bundle, is
  // reused: also the longest that a root removed from the trust store stays trusted.
  std::chrono::milliseconds handle_lifetime{std::chrono::hours(1)};
};

// One HTTP exchange after another: how the program reaches the outside world, and the seam where
// tests put a fake or a wrapper that watches what passes. Implementations are safe to call from
// several threads at once.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;

  // POSTs `form` (application/x-www-form-urlencoded, keys in ascending byte order) to `url`.
  // The status code is not examined. On an exchange failure: empty value and the platform's
  // error. When the body of the chain's final answer fails midway (the time limit included):
  // the bytes read so far and the error.
  virtual Result<std::string> PostForm(const std::string& url, const Form& form) = 0;

  // POSTs `body` to `url` with its content type and header lines; same rules as PostForm (a
  // 301/302/303 redirect drops the body and its headers, a 307/308 sends them again).
  virtual Result<std::string> Post(const std::string& url, const RequestBody& body) = 0;

  // GETs `url`; same rules as PostForm.
  virtual Result<std::string> Get(const std::string& url) = 0;

  // GETs `url` over IPv6 only (every host of the chain, a proxy's too, is reached by its IPv6
  // addresses), so that an echo service sees this host's IPv6 address; same rules as Get.
  // Exchanges that cannot keep to one family fail: this default answers an error of kind
  // kNoAnswer and sends nothing.
  virtual Result<std::string> GetOverIpv6(const std::string& url);

  // Get, or GetOverIpv6 with `ipv6_only`, ended after `limit` where that comes before the
  // exchange's own limit: for callers that share a time budget among several exchanges. This
  // default makes the call with the exchange's own limit.
  virtual Result<std::string> GetWithin(const std::string& url, std::chrono::milliseconds limit,
                                        bool ipv6_only);
};

// The HTTP client over libcurl. Reuses connections and TLS sessions between calls (a few libcurl
// handles are pooled, each for at most handle_lifetime; each serves one call at a time). Must
// outlive every call made on it.
class HttpClient final : public HttpExchange {
 public:
  // Runs InitHttp if it has not run yet.
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  Result<std::string> PostForm(const std::string& url, const Form& form) override;
  Result<std::string> Post(const std::string& url, const RequestBody& body) override;
  Result<std::string> Get(const std::string& url) override;
  Result<std::string> GetOverIpv6(const std::string& url) override;
  Result<std::string> GetWithin(const std::string& url, std::chrono::milliseconds limit,
                                bool ipv6_only) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The settings of release builds: the defaults with the compiled-in trust store.
HttpSettings BuiltInHttpSettings();

// Initialises the HTTP library (curl_global_init, once). Call in main before any thread
// starts: libcurl's global initialisation is not safe against other threads using it.
void InitHttp();

}  // namespace vantrel
