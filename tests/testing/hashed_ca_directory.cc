#include "tests/testing/hashed_ca_directory.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace vantrel::testing {

void WriteHashedCaDirectory(const TempDir& directory, const std::vector<std::string>& pems) {
  for (const std::string& pem : pems) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (cert == nullptr) throw std::runtime_error("hashed CA directory: not a PEM certificate");
    char base[9];
    std::snprintf(base, sizeof base, "%08lx", X509_subject_name_hash(cert));
    X509_free(cert);
    for (int n = 0;; ++n) {
      const std::string name = std::string(base) + "." + std::to_string(n);
      if (std::filesystem::exists(directory.path() / name)) continue;
      directory.WriteFile(name, pem);
      break;
    }
  }
}

}  // namespace vantrel::testing
