// The TLS server side of the fakes: an OpenSSL context presenting the test server certificate
// of tests/testing/test_certificates.h.
#pragma once

#include <openssl/ssl.h>

#include <memory>

namespace vantrel::testing {

struct SslCtxFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// A new server context; throws std::runtime_error when OpenSSL fails.
SslCtxPtr NewTestServerContext();

}  // namespace vantrel::testing
