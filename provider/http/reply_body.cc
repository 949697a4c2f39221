#include "provider/http/reply_body.h"

namespace vantrel {

std::string ReplyBody::FailureText() const {
  switch (failure) {
    case Failure::kNone:
      break;
    case Failure::kTooLarge:
      return "reply body larger than " + std::to_string(limit) + " bytes refused";
    case Failure::kNoMemory:
      return "out of memory while reading the reply body";
  }
  return "";
}

std::size_t AppendToReplyBody(char* data, std::size_t size, std::size_t count,
                              void* user) noexcept {
  auto& body = *static_cast<ReplyBody*>(user);
  // libcurl promises size == 1; the product still must not wrap.
  if (size != 0 && count > body.limit / size) {
    body.failure = ReplyBody::Failure::kTooLarge;
    return 0;
  }
  const std::size_t n = size * count;
  if (n > body.limit - body.bytes.size()) {
    body.failure = ReplyBody::Failure::kTooLarge;
    return 0;
  }
  try {
    body.bytes.append(data, n);
  } catch (...) {
    body.failure = ReplyBody::Failure::kNoMemory;
    return 0;
  }
  return n;
}

}  // namespace vantrel
