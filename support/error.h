// The Error value that every fallible call returns, and the Result pair of a value and its Error.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vantrel {

// What kind of failure an Error is, for the callers that act differently on some of them. Most
// failures are kFailed; a kind is set only where some caller branches on it.
enum class ErrorKind {
  kFailed,    // any failure not told apart below
  kNoAnswer,  // the other side did not answer, or its answer could not be read
  kNotFound,  // the other side answered: what was asked for does not exist
  kRejected,  // the other side answered and refused this one request
  // The other side refused the login or the whole account: every further request with the same
  // login would be refused too.
  kAccountRefused,
  // The same, and the other side holds the account back for about an hour (a rate limit, a lock).
  kAccountHeld,
};

// The outcome of a fallible operation. Success is the absence of an error, never an empty
// message: Error::Fail("") is a failure whose text happens to be empty. Errors raised by the
// platform (curl, files, decoding) carry the platform's own text unchanged.
//
// Thread-safe for concurrent reads, like any value type.
class [[nodiscard]] Error {
 public:
  // Success.
  Error() = default;

  // A failure of kind kFailed.
  static Error Fail(std::string message) { return Error(ErrorKind::kFailed, std::move(message)); }
  // A failure of `kind`; `code` is the other side's own code for it (a status code), when it
  // gave one.
  static Error Fail(ErrorKind kind, std::string message, std::string code = {}) {
    return Error(kind, std::move(message), std::move(code));
  }

  bool ok() const { return !failure_.has_value(); }
  // REQUIRES: !ok(). The failure's text, possibly empty.
  const std::string& Message() const { return failure_->message; }
  // REQUIRES: !ok().
  ErrorKind Kind() const { return failure_->kind; }
  // REQUIRES: !ok(). The other side's code for the failure; empty when it gave none.
  const std::string& Code() const { return failure_->code; }

  bool IsNotFound() const { return !ok() && Kind() == ErrorKind::kNotFound; }
  bool IsNoAnswer() const { return !ok() && Kind() == ErrorKind::kNoAnswer; }
  bool IsAccountRefusal() const {
    return !ok() && (Kind() == ErrorKind::kAccountRefused || Kind() == ErrorKind::kAccountHeld);
  }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  struct Failure {
    ErrorKind kind;
    std::string message;
    std::string code;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  Error(ErrorKind kind, std::string message, std::string code = {})
      : failure_(Failure{kind, std::move(message), std::move(code)}) {}

  std::optional<Failure> failure_;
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
