#include "provider/http/http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "build_config.h"
#include "provider/http/build_config.h"
#include "provider/http/curl_handle_pool.h"
#include "provider/http/curl_transfer.h"
#include "provider/http/form_encoding.h"
#include "provider/http/proxy_selection.h"
#include "support/about.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// The first request and nine redirects.
constexpr int kMaxRequestsPerChain = 10;
// Handles kept open between calls: about as many as update runs that overlap.
constexpr std::size_t kIdleHandles = 4;

struct UrlParts {
  std::string scheme;
  std::string host;
};

Result<UrlParts> splitUrl(const std::string& url) {
  Result<UrlParts> result;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) {
    result.error = Error::Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    return result;
  }
  CURLUcode code = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) {
    result.error = Error::Fail(curl_url_strerror(code));
  } else {
    for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &result.value.scheme},
                             std::pair{CURLUPART_HOST, &result.value.host}}) {
      char* text = nullptr;
      if (curl_url_get(parsed, part, &text, 0) == CURLUE_OK) *out = text;
      curl_free(text);
    }
  }
  curl_url_cleanup(parsed);
  return result;
}

std::string userAgent() {
  return std::string(kProgramName) + "/" + build::kVersion + " (" + kContactEmail + ")";
}

bool isFollowedAsGet(int status) { return status == 301 || status == 302 || status == 303; }
bool isFollowedAsIs(int status) { return status == 307 || status == 308; }

}  // namespace

struct HttpClient::Impl {
  explicit Impl(HttpSettings http_settings)
      : settings(std::move(http_settings)),
        trust(ChooseTrustStore(settings.ca_file, settings.ca_dir)) {}

  // One chain of requests: the first and its redirects, all within one deadline.
  // `limit`, when shorter than the settings' timeout, ends the chain sooner.
  Result<std::string> Exchange(const std::string& url, const RequestBody* body,
                               bool ipv6_only = false,
                               std::optional<std::chrono::milliseconds> limit = std::nullopt);

  const HttpSettings settings;
  const TrustStore trust;  // chosen once: the directory is looked at only when the client is made
  const std::string user_agent = userAgent();
  CurlHandlePool pool{kIdleHandles, settings.handle_lifetime};
};

Result<std::string> HttpClient::Impl::Exchange(const std::string& url, const RequestBody* body,
                                               bool ipv6_only,
                                               std::optional<std::chrono::milliseconds> limit) {
  const Clock::time_point deadline =
      Clock::now() + (limit ? std::min(*limit, settings.timeout) : settings.timeout);
  const auto fail = [](std::string text) {
    return Result<std::string>{{}, Error::Fail(std::move(text))};
  };
  // As libcurl would have failed.
  const auto failWith = [](CURLcode code) {
    return Result<std::string>{
        {}, Error::Fail(ErrorKind::kNoAnswer, curl_easy_strerror(code), std::to_string(code))};
  };

  CurlHandlePool::Lease handle = pool.Borrow();
  if (handle.get() == nullptr) return fail(curl_easy_strerror(CURLE_FAILED_INIT));

  TransferRequest request;
  request.url = url;
  request.body = body;
  request.ipv6_only = ipv6_only;
  request.trust = trust;
  request.user_agent = user_agent;
  bool reached_https = false;
  for (int sent = 1;; ++sent) {
    Result<UrlParts> parts = splitUrl(request.url);
    if (!parts.error.ok()) return {{}, parts.error};
    // Once on HTTPS, a chain never continues in the clear (a 307/308 would resend the form).
    if (reached_https && parts.value.scheme != "https") {
      return fail("redirect from HTTPS to another scheme refused");
    }
    reached_https = reached_https || parts.value.scheme == "https";

    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return failWith(CURLE_OPERATION_TIMEDOUT);
    request.timeout = left;
    request.proxy = SelectProxy(parts.value.scheme, parts.value.host, ProcessEnvironment());

    TransferOutcome outcome = PerformTransfer(handle.get(), request);
    const bool redirect = isFollowedAsGet(outcome.status) ||
                          (isFollowedAsIs(outcome.status) && outcome.location.has_value());
    if (!outcome.error.ok()) {
      // A body that broke off is handed back only when its answer would have been the reply.
      if (outcome.headers_complete && !redirect) return {std::move(outcome.body), outcome.error};
      return {{}, outcome.error};
    }
    if (!redirect) return {std::move(outcome.body), Error()};
    if (!outcome.location) {
      return fail("redirect answer " + std::to_string(outcome.status) +
                  " without a Location header");
    }
    if (sent == kMaxRequestsPerChain) return failWith(CURLE_TOO_MANY_REDIRECTS);
    request.url = std::move(*outcome.location);
    if (isFollowedAsGet(outcome.status)) request.body = nullptr;
  }
}

// libcurl is initialised before the trust store is chosen: that asks libcurl for its defaults.
HttpClient::HttpClient(HttpSettings settings)
    : impl_((InitHttp(), std::make_unique<Impl>(std::move(settings)))) {}

HttpClient::~HttpClient() = default;

Result<std::string> HttpClient::PostForm(const std::string& url, const Form& form) {
  const RequestBody body{.content_type = "application/x-www-form-urlencoded",
                         .headers = {},
                         .bytes = EncodeForm(form)};
  return impl_->Exchange(url, &body);
}

Result<std::string> HttpClient::Post(const std::string& url, const RequestBody& body) {
  return impl_->Exchange(url, &body);
}

Result<std::string> HttpClient::Get(const std::string& url) {
  return impl_->Exchange(url, nullptr);
}

Result<std::string> HttpClient::GetOverIpv6(const std::string& url) {
  return impl_->Exchange(url, nullptr, /*ipv6_only=*/true);
}

Result<std::string> HttpClient::GetWithin(const std::string& url, std::chrono::milliseconds limit,
                                          bool ipv6_only) {
  return impl_->Exchange(url, nullptr, ipv6_only, limit);
}

Result<std::string> HttpExchange::GetWithin(const std::string& url, std::chrono::milliseconds,
                                            bool ipv6_only) {
  return ipv6_only ? GetOverIpv6(url) : Get(url);
}

Result<std::string> HttpExchange::GetOverIpv6(const std::string& url) {
  return {{}, Error::Fail(ErrorKind::kNoAnswer, "this exchange cannot keep to IPv6: " + url)};
}

void InitHttp() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpSettings BuiltInHttpSettings() {
  HttpSettings settings;
  settings.ca_file = build::kCaFile;
  settings.ca_dir = build::kCaDir;
  return settings;
}

}  // namespace vantrel
