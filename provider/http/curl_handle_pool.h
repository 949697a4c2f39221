// A small pool of libcurl easy handles. A reused handle keeps its open connections, its DNS
// cache, its TLS sessions and (with a bundle as the trust store) its parsed bundle, which makes a
// repeated HTTPS exchange cheap. A handle is lent to one caller at a time and never shared.
//
// A handle is retired once it is older than the pool's handle lifetime, and everything it
// caches goes with it: so a root taken out of the trust store, which a resumed TLS session or a
// cached bundle would otherwise keep trusted, is trusted no longer than that.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

namespace vantrel {

class CurlHandlePool {
 public:
  using Clock = std::chrono::steady_clock;

  // Keeps at most `max_idle` handles between calls; more may be lent out at once. No handle is
  // lent out once it is `lifetime` old.
  CurlHandlePool(std::size_t max_idle, Clock::duration lifetime);
  ~CurlHandlePool();
  CurlHandlePool(const CurlHandlePool&) = delete;
  CurlHandlePool& operator=(const CurlHandlePool&) = delete;

  struct Handle {
    CURL* curl = nullptr;
    Clock::time_point made;
  };

  // A handle lent for as long as the Lease lives. The handle may be null when libcurl could not
  // make one.
  class Lease {
   public:
    Lease(CurlHandlePool& pool, Handle handle) : pool_(pool), handle_(handle) {}
    ~Lease() { pool_.giveBack(handle_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    CURL* get() const { return handle_.curl; }

   private:
    CurlHandlePool& pool_;
    Handle handle_;
  };

  Lease Borrow();

 private:
  void giveBack(Handle handle);
  bool expired(const Handle& handle) const { return Clock::now() - handle.made >= lifetime_; }

  const std::size_t max_idle_;
  const Clock::duration lifetime_;
  std::mutex mutex_;
  std::vector<Handle> idle_;  // guarded by mutex_
};

}  // namespace vantrel
