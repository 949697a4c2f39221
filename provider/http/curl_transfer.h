// One HTTP request and its answer through a libcurl easy handle, with every setting fixed by
// vantrel: no redirect following (the caller runs its own chain), http and https only,
// certificates and host names verified, no cookie engine, no signals, the proxy chosen by the
// caller and never read from the environment by libcurl, and a time limit that a hung name
// lookup cannot outlast (libcurl 7.87 or later with its threaded resolver).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

#include "provider/http/request_body.h"
#include "provider/http/trust_store.h"
#include "support/error.h"

namespace vantrel {

struct TransferRequest {
  std::string url;
  const RequestBody* body = nullptr;     // non-null: POST of this body; null: GET
  bool ipv6_only = false;                // reach hosts by their IPv6 addresses only
  std::string proxy;                     // empty: direct connection
  std::chrono::milliseconds timeout{0};  // limit for this request, > 0
  TrustStore trust;
  std::string user_agent;
};

struct TransferOutcome {
  Error error;     // libcurl's error text, passed on unchanged
  int status = 0;  // status of the last final (non-1xx) answer seen, 0 when none
  // True once the header block of that final answer was received whole: a failure after this
  // point is a failure of the body.
  bool headers_complete = false;
  std::string body;  // the answer's body, or the part of it that arrived
  // The answer's Location resolved against the request URL; only for 3xx answers with a
  // non-empty Location header.
  std::optional<std::string> location;
};

// REQUIRES: `handle` is not used by any other thread during the call.
TransferOutcome PerformTransfer(CURL* handle, const TransferRequest& request);

}  // namespace vantrel
