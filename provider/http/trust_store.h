// Where HTTPS connections find the certificates they trust.
//
// The system's hashed certificate directory (libcurl's default CA directory, /etc/ssl/certs on
// Debian) is preferred: OpenSSL then reads only the roots a handshake needs, on demand, instead
// of parsing the whole bundle (about 140 certificates, well over 1 MB of memory) into every handle.
// Without a usable directory, the bundle is the trust store. Verification is equally strict
// either way; only where the roots are read from differs.
#pragma once

#include <curl/curl.h>

#include <string>

#include "support/error.h"

namespace vantrel {

struct TrustStore {
  // Non-empty: roots are looked up in this hashed directory, and no bundle is loaded.
  std::string directory;
  // Used when `directory` is empty: this bundle, or libcurl's default bundle when empty.
  std::string bundle;
};

// True when `path` is a directory holding at least one OpenSSL subject-hash entry: a name of
// eight hexadecimal digits, a dot and a number ("5ad8a5d6.0"). A directory without them cannot
// be searched by OpenSSL, however many certificates it holds. False without an error for an
// empty `path`. When the directory cannot be opened, or reading it stops on an error before a
// hash name turned up, the error (the platform's text) comes with false: a read cut short
// says nothing about the entries it did not reach.
Result<bool> IsHashedCertificateDirectory(const std::string& path);

// The trust store to use: `ca_file` alone when it is set (tests); otherwise `directory` (empty:
// libcurl's default CA directory) when it is hashed; otherwise libcurl's default bundle, also
// when the directory cannot be read to the end.
TrustStore ChooseTrustStore(const std::string& ca_file, const std::string& directory);

// Sets the trust options of `handle` (its own connections and a proxy's) to `store`.
CURLcode ApplyTrustStore(CURL* handle, const TrustStore& store);

}  // namespace vantrel
