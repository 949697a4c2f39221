#include "provider/http/curl_transfer.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "provider/http/reply_body.h"

namespace vantrel {
namespace {

struct HeaderState {
  int status = 0;
  bool final = false;
  bool complete = false;
};

// Sees every header line of every answer libcurl reads, 1xx interim answers included, so the
// start of the final answer is known even when the transfer fails later.
// Allocates nothing, so nothing can throw through libcurl.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& state = *static_cast<HeaderState*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    int status = 0;
    for (std::size_t i = space + 1; space != std::string_view::npos && i < line.size() &&
                                    i < space + 4 && line[i] >= '0' && line[i] <= '9';
         ++i) {
      status = status * 10 + (line[i] - '0');
    }
    state.final = status >= 200;
    state.complete = false;
    if (state.final) state.status = status;
  } else if (line == "\r\n" || line == "\n") {
    if (state.final) state.complete = true;
  }
  return size * count;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Every option is set before each request: a pooled handle must carry nothing over from the
// previous one except its connections and caches.
CURLcode configure(CURL* handle, const TransferRequest& request, curl_slist* headers,
                   char* error_buffer, ReplyBody* body, HeaderState* header_state) {
  CURLcode code = CURLE_OK;
  const auto set = [&code](CURLcode result) {
    if (code == CURLE_OK) code = result;
  };
  set(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer));
  set(curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
  set(ApplyTrustStore(handle, request.trust));
  // Both always set, so libcurl never consults the proxy variables itself.
  set(curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy.c_str()));
  set(curl_easy_setopt(handle, CURLOPT_NOPROXY, ""));
  // The proxy's answer to CONNECT is not the server's answer.
  set(curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  set(curl_easy_setopt(handle, CURLOPT_IPRESOLVE,
                       request.ipv6_only ? CURL_IPRESOLVE_V6 : CURL_IPRESOLVE_WHATEVER));
  set(curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str()));
  set(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count())));
#if LIBCURL_VERSION_NUM >= 0x075700
  // When the time limit ends a name lookup, libcurl would otherwise wait for its resolver
  // thread, stuck in getaddrinfo for as long as the system resolver takes; this leaves the
  // thread behind to finish on its own, so the lookup counts inside the limit.
  set(curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L));
#endif
  set(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToReplyBody));
  set(curl_easy_setopt(handle, CURLOPT_WRITEDATA, body));
  set(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader));
  set(curl_easy_setopt(handle, CURLOPT_HEADERDATA, header_state));
  if (request.body != nullptr) {
    set(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->bytes.size())));
    set(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->bytes.data()));
    set(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers));
  } else {
    set(curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L));
  }
  return code;
}

}  // namespace

TransferOutcome PerformTransfer(CURL* handle, const TransferRequest& request) {
  TransferOutcome outcome;
  ReplyBody body;
  HeaderState header_state;
  char error_buffer[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, SlistFree> headers;
  if (request.body != nullptr) {
    std::vector<std::string> lines{"Content-Type: " + request.body->content_type};
    lines.insert(lines.end(), request.body->headers.begin(), request.body->headers.end());
    // "Expect:" with no value stops libcurl from adding "Expect: 100-continue".
    lines.emplace_back("Expect:");
    for (const std::string& line : lines) {
      // curl_slist_append returns the list's head: the same head once the list exists, the new
      // node for an empty list, and null when it could not append (the list is left as it was,
      // still owned here). So only the first append hands over a pointer to own.
      curl_slist* head = curl_slist_append(headers.get(), line.c_str());
      if (head == nullptr) {
        outcome.error = Error::Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        return outcome;
      }
      if (headers == nullptr) headers.reset(head);
    }
  }

  curl_easy_reset(handle);
  CURLcode code = configure(handle, request, headers.get(), error_buffer, &body, &header_state);
  if (code == CURLE_OK) code = curl_easy_perform(handle);

  outcome.status = header_state.status;
  outcome.headers_complete = header_state.complete;
  outcome.body = std::move(body.bytes);
  if (body.failure != ReplyBody::Failure::kNone) {
    outcome.error = Error::Fail(body.FailureText());
  } else if (code != CURLE_OK) {
    outcome.error = Error::Fail(ErrorKind::kNoAnswer,
                                error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code),
                                std::to_string(code));
  }
  char* location = nullptr;
  if (outcome.status >= 300 && outcome.status < 400 &&
      curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
      location != nullptr && *location != '\0') {
    outcome.location = location;
  }
  // Drop every pointer into this call's frame before the handle goes back to the pool.
  curl_easy_reset(handle);
  return outcome;
}

}  // namespace vantrel
