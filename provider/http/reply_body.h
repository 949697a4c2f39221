// The body of one HTTP answer as libcurl hands it over, kept up to a limit. Storing it is the
// only allocation inside a libcurl callback, so this is where a hostile or broken server could
// exhaust memory or throw std::bad_alloc through libcurl's C frames (which ends in
// std::terminate); both end here as a failed transfer instead.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel {

// No real reply comes near it: an echo reply is a few bytes, a record list of 3,000 records
// (the most DNSPod lists in one call) well under 1 MiB.
inline constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;

struct ReplyBody {
  enum class Failure { kNone, kTooLarge, kNoMemory };

  std::string bytes;
  std::size_t limit = kMaxReplyBytes;
  Failure failure = Failure::kNone;

  // The error text for `failure`; empty for kNone.
  std::string FailureText() const;
};

// libcurl's write callback with a ReplyBody as its user pointer: appends the bytes and returns
// their count, or returns 0, which makes libcurl end the transfer with CURLE_WRITE_ERROR, when
// they would take the body past its limit or cannot be stored. Never throws.
std::size_t AppendToReplyBody(char* data, std::size_t size, std::size_t count, void* body) noexcept;

}  // namespace vantrel
