#include "provider/curl_handle_pool.h"

namespace vantrel {

CurlHandlePool::CurlHandlePool(std::size_t max_idle) : max_idle_(max_idle) {}

CurlHandlePool::~CurlHandlePool() {
  for (CURL* handle : idle_) curl_easy_cleanup(handle);
}

CurlHandlePool::Lease CurlHandlePool::Borrow() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      CURL* handle = idle_.back();
      idle_.pop_back();
      return Lease(*this, handle);
    }
  }
  return Lease(*this, curl_easy_init());
}

void CurlHandlePool::giveBack(CURL* handle) {
  if (handle == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < max_idle_) {
      idle_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(handle);
}

}  // namespace vantrel
