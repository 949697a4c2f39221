// A small pool of libcurl easy handles. A reused handle keeps its open connections, its DNS
// cache and (with a bundle as the trust store) its parsed bundle, which makes a repeated HTTPS
// exchange cheap. A handle is lent to one caller at a time and never shared.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace vantrel {

class CurlHandlePool {
 public:
  // Keeps at most `max_idle` handles between calls; more may be lent out at once.
  explicit CurlHandlePool(std::size_t max_idle);
  ~CurlHandlePool();
  CurlHandlePool(const CurlHandlePool&) = delete;
  CurlHandlePool& operator=(const CurlHandlePool&) = delete;

  // A handle lent for as long as the Lease lives. The handle may be null when libcurl could not
  // make one.
  class Lease {
   public:
    Lease(CurlHandlePool& pool, CURL* handle) : pool_(pool), handle_(handle) {}
    ~Lease() { pool_.giveBack(handle_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    CURL* get() const { return handle_; }

   private:
    CurlHandlePool& pool_;
    CURL* handle_;
  };

  Lease Borrow();

 private:
  void giveBack(CURL* handle);

  const std::size_t max_idle_;
  std::mutex mutex_;
  std::vector<CURL*> idle_;  // guarded by mutex_
};

}  // namespace vantrel
