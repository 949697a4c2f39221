#include "provider/http/trust_store.h"

#include <dirent.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace vantrel {
namespace {

bool isSubjectHashName(std::string_view name) {
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool digit = c >= '0' && c <= '9';
    if (i < 8 && !digit && !(c >= 'a' && c <= 'f')) return false;
    if (i > 8 && !digit) return false;
  }
  return true;
}

Error platformError(int code) { return Error::Fail(std::generic_category().message(code)); }

// libcurl's compiled-in CA directory, or empty when it has none (or cannot tell).
std::string defaultCaDirectory() {
#if LIBCURL_VERSION_NUM >= 0x075400  // CURLINFO_CAPATH: 7.84.0
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return {};
  char* path = nullptr;
  std::string directory;
  if (curl_easy_getinfo(handle, CURLINFO_CAPATH, &path) == CURLE_OK && path != nullptr) {
    directory = path;
  }
  curl_easy_cleanup(handle);
  return directory;
#else
  return {};
#endif
}

}  // namespace

Result<bool> IsHashedCertificateDirectory(const std::string& path) {
  if (path.empty()) return {false, Error()};
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return {false, platformError(errno)};
  Result<bool> hashed{false, Error()};
  for (;;) {
    // readdir() returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) hashed.error = platformError(errno);
      break;
    }
    if (isSubjectHashName(entry->d_name)) {
      hashed.value = true;
      break;
    }
  }
  ::closedir(directory);
  return hashed;
}

TrustStore ChooseTrustStore(const std::string& ca_file, const std::string& directory) {
  TrustStore store;
  if (!ca_file.empty()) {
    store.bundle = ca_file;
    return store;
  }
  std::string candidate = directory.empty() ? defaultCaDirectory() : directory;
  // A directory that cannot be read to the end gives way to the bundle, which holds every root.
  const Result<bool> hashed = IsHashedCertificateDirectory(candidate);
  if (hashed.error.ok() && hashed.value) store.directory = std::move(candidate);
  return store;
}

CURLcode ApplyTrustStore(CURL* handle, const TrustStore& store) {
  CURLcode code = CURLE_OK;
  const auto set = [&](CURLoption option, const std::string& value) {
    // An empty value clears the option (null); a reset handle holds libcurl's defaults.
    const CURLcode result =
        curl_easy_setopt(handle, option, value.empty() ? nullptr : value.c_str());
    if (code == CURLE_OK) code = result;
  };
  if (!store.directory.empty()) {
    // No bundle at all: OpenSSL reads the few roots a handshake needs from the directory.
    for (const CURLoption option : {CURLOPT_CAINFO, CURLOPT_PROXY_CAINFO}) set(option, {});
    for (const CURLoption option : {CURLOPT_CAPATH, CURLOPT_PROXY_CAPATH}) {
      set(option, store.directory);
    }
    return code;
  }
  // The bundle alone: with a directory configured as well, libcurl would neither cache the
  // parsed bundle nor reuse it, and would parse it again for each new TLS connection.
  if (!store.bundle.empty()) {
    for (const CURLoption option : {CURLOPT_CAINFO, CURLOPT_PROXY_CAINFO}) {
      set(option, store.bundle);
    }
  }
  for (const CURLoption option : {CURLOPT_CAPATH, CURLOPT_PROXY_CAPATH}) set(option, {});
  return code;
}

}  // namespace vantrel
