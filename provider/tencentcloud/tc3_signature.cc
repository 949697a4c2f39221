#include "provider/tencentcloud/tc3_signature.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace vantrel {

namespace {

using Digest = std::array<unsigned char, 32>;

// Wipes `bytes` when it goes out of scope, whichever way the function leaves.
template <typename Bytes>
class Wiped {
 public:
  explicit Wiped(Bytes& bytes) : bytes_(bytes) {}
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  ~Wiped() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

 private:
  Bytes& bytes_;
};

Error cryptoFailure(std::string_view what) {
  std::string text = "libcrypto: ";
  text += what;
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += ": ";
    text += reason;
  }
  return Error::Fail(std::move(text));
}

std::string hexText(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

Result<std::string> sha256Hex(std::string_view data) {
  Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    return {.error = cryptoFailure("SHA-256 failed")};
  }
  return {.value = hexText(digest.data(), digest.size()), .error = {}};
}

// HMAC-SHA256 of `data` under `key` into `out`.
Error hmacSha256(const unsigned char* key, std::size_t key_size, std::string_view data,
                 Digest& out) {
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), key, static_cast<int>(key_size),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(),
           &size) == nullptr ||
      size != out.size()) {
    return cryptoFailure("HMAC-SHA256 failed");
  }
  return {};
}

void appendLower(std::string& out, std::string_view text) {
  for (const char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string credentialScope(const Tc3Request& request) {
  std::string scope = Tc3Date(request.timestamp);
  scope += '/';
  scope += request.service;
  scope += "/tc3_request";
  return scope;
}

}  // namespace

std::string Tc3Date(std::int64_t timestamp) {
  using namespace std::chrono;
  const sys_days day = floor<days>(sys_seconds{seconds{timestamp}});
  const year_month_day date{day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

Result<std::string> Tc3CanonicalRequest(const Tc3Request& request) {
  Result<std::string> payload_hash = sha256Hex(request.payload);
  if (!payload_hash.error.ok()) return payload_hash;
  std::string canonical = "POST\n/\n\ncontent-type:";
  canonical += kJsonContentType;
  canonical += "\nhost:";
  appendLower(canonical, request.host);
  canonical += "\nx-tc-action:";
  appendLower(canonical, request.action);
  canonical += "\n\n";
  canonical += kTc3SignedHeaders;
  canonical += '\n';
  canonical += payload_hash.value;
  return {.value = std::move(canonical), .error = {}};
}

Result<std::string> Tc3StringToSign(const Tc3Request& request) {
  Result<std::string> canonical = Tc3CanonicalRequest(request);
  if (!canonical.error.ok()) return canonical;
  Result<std::string> canonical_hash = sha256Hex(canonical.value);
  if (!canonical_hash.error.ok()) return canonical_hash;
  std::string text(kTc3Algorithm);
  text += '\n';
  text += std::to_string(request.timestamp);
  text += '\n';
  text += credentialScope(request);
  text += '\n';
  text += canonical_hash.value;
  return {.value = std::move(text), .error = {}};
}

Result<std::string> Tc3Signature(std::string_view secret_key, const Tc3Request& request) {
  Result<std::string> string_to_sign = Tc3StringToSign(request);
  if (!string_to_sign.error.ok()) return string_to_sign;

  std::string first_key;
  first_key.reserve(3 + secret_key.size());  // one buffer, so that no unwiped copy is left behind
  first_key += "TC3";
  first_key += secret_key;
  const Wiped wipe_first(first_key);
  Digest secret_date{};
  Digest secret_service{};
  Digest secret_signing{};
  Digest signature{};
  const Wiped wipe_date(secret_date);
  const Wiped wipe_service(secret_service);
  const Wiped wipe_signing(secret_signing);

  const std::string date = Tc3Date(request.timestamp);
  Error e = hmacSha256(reinterpret_cast<const unsigned char*>(first_key.data()), first_key.size(),
                       date, secret_date);
  if (e.ok())
    e = hmacSha256(secret_date.data(), secret_date.size(), request.service, secret_service);
  if (e.ok())
    e = hmacSha256(secret_service.data(), secret_service.size(), "tc3_request", secret_signing);
  if (e.ok()) {
    e = hmacSha256(secret_signing.data(), secret_signing.size(), string_to_sign.value, signature);
  }
  if (!e.ok()) return {.error = std::move(e)};
  return {.value = hexText(signature.data(), signature.size()), .error = {}};
}

Result<std::string> Tc3Authorization(std::string_view secret_id, std::string_view secret_key,
                                     const Tc3Request& request) {
  Result<std::string> signature = Tc3Signature(secret_key, request);
  if (!signature.error.ok()) return signature;
  std::string text(kTc3Algorithm);
  text += " Credential=";
  text += secret_id;
  text += '/';
  text += credentialScope(request);
  text += ", SignedHeaders=";
  text += kTc3SignedHeaders;
  text += ", Signature=";
  text += signature.value;
  return {.value = std::move(text), .error = {}};
}

}  // namespace vantrel
