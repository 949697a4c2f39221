// A certificate authority made at run time (once per process, with the OpenSSL API; no key is
// ever written to the repository) and a server certificate it signed for "localhost",
// 127.0.0.1 and ::1. The HTTPS fake servers present that certificate through the server context
// made here; a client trusts it by setting HttpSettings::ca_file to TestCaFile().
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace vantrel::testing {

// The CA certificate in PEM.
const std::string& TestCaPem();

// A file holding TestCaPem(), removed when the process exits normally.
const std::string& TestCaFile();

// Another CA, made the same way, that signed nothing the fakes present: a client trusting only
// this CA must refuse them.
const std::string& OtherCaPem();

struct SslCtxFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// A new TLS server context presenting the server certificate; throws std::runtime_error when
// OpenSSL fails.
SslCtxPtr NewTestServerContext();

}  // namespace vantrel::testing
