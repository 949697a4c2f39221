// The Error value that every fallible call returns, and the Result pair of a value and its Error.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vantrel {

// The outcome of a fallible operation. Success is the absence of an error, never an empty
// message: Error::Fail("") is a failure whose text happens to be empty. Errors raised by the
// platform (curl, files, decoding) carry the platform's own text unchanged.
//
// Thread-safe for concurrent reads, like any value type.
class [[nodiscard]] Error {
 public:
  // Success.
  Error() = default;

  static Error Fail(std::string message) { return Error(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  // REQUIRES: !ok(). The failure's text, possibly empty.
  const std::string& Message() const { return *message_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  explicit Error(std::string message) : message_(std::move(message)) {}

  std::optional<std::string> message_;
};

// A value together with the Error of the call that produced it. Callers test `error` first;
// what `value` holds on failure is documented by each function (often nothing, sometimes the
// part that was read before the failure).
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error error;
};

}  // namespace vantrel
