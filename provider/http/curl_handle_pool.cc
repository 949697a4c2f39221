#include "provider/http/curl_handle_pool.h"

namespace vantrel {

CurlHandlePool::CurlHandlePool(std::size_t max_idle, Clock::duration lifetime)
    : max_idle_(max_idle), lifetime_(lifetime) {}

CurlHandlePool::~CurlHandlePool() {
  for (const Handle& handle : idle_) curl_easy_cleanup(handle.curl);
}

CurlHandlePool::Lease CurlHandlePool::Borrow() {
  std::vector<Handle> retired;
  Handle handle;
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty() && handle.curl == nullptr) {
      if (expired(idle_.back())) {
        retired.push_back(idle_.back());
      } else {
        handle = idle_.back();
      }
      idle_.pop_back();
    }
  }
  // Cleaned up outside the lock: closing connections may take a moment.
  for (const Handle& old : retired) curl_easy_cleanup(old.curl);
  if (handle.curl == nullptr) handle = {curl_easy_init(), Clock::now()};
  return Lease(*this, handle);
}

void CurlHandlePool::giveBack(Handle handle) {
  if (handle.curl == nullptr) return;
  if (!expired(handle)) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < max_idle_) {
      idle_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(handle.curl);
}

}  // namespace vantrel
