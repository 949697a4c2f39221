// Shared vocabulary of vantrel: the Error value that every fallible call returns, the Result
// pair, the Form of an HTTP post, and Unicode-aware trimming of UTF-8 byte strings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The fields of an HTTP form post: key -> values. The ordered map gives the ascending byte
// order of keys that the encoding needs.
using Form = std::map<std::string, std::vector<std::string>>;

// True for the white-space code points: space, \t \n \v \f \r, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsUnicodeSpace(char32_t c);

// Removes white space from both ends of `s`, read as UTF-8. A byte that does not start a valid
// UTF-8 sequence is one non-space character, so trimming stops at it (a lone 0x85 or 0xA0 byte
// stays). Returns a view into `s`.
std::string_view TrimSpace(std::string_view s);

// The value of the hexadecimal digit `c` (either case), or -1 when `c` is none.
int HexDigitValue(char c);

}  // namespace vantrel
