// A pull reader of one JSON text (RFC 8259), made for decoding the record APIs' replies into
// fixed records: the caller asks for the values it wants and skips the rest.
//
// Where it departs from a general-purpose parser, it does so on purpose:
//  - inside strings, bytes that are not valid UTF-8 and escapes of lone surrogates become
//    U+FFFD instead of failing (each invalid byte on its own);
//  - numbers are checked against the grammar but never converted (ReadNumberText hands out their
//    text), so a number of any size is fine;
//  - more than kMaxDepth open arrays and objects fail; skipping is iterative, so the depth
//    never costs stack;
//  - the strings read (keys and values together) may decode to kMaxTextBytes at most: each
//    invalid byte becomes three, so a reply within its own size limit could otherwise decode
//    to three times that.
// Otherwise the grammar is strict: no byte order mark, no comments, numbers as the grammar
// gives them (no leading zeros, "+", ".5" or "1."), no raw control characters in strings,
// and only space, tab, line feed and carriage return between tokens.
//
// Errors read "json: <what> at offset <n>", with n the byte offset of the offending input.
// After an error the reader is spent and must not be called again. Not thread-safe; one
// reader per text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace vantrel {

class JsonReader {
 public:
  static constexpr std::size_t kMaxDepth = 10'000;
  // As much as the largest reply body that is read at all (provider/http/reply_body.h).
  static constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;

  // What the next value is, judged by its first byte.
  enum class Kind { kObject, kArray, kString, kNumber, kBool, kNull, kNone };

  // `text` must outlive the reader.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Skips white space and tells what the next value is; kNone when no value can start here
  // (end of input or a stray byte). Consumes nothing but the white space.
  Kind Peek();

  // Each reads one whole value of its kind and fails on anything else.
  Error ReadNull();
  Error ReadString(std::string& out);
  // A number's text exactly as sent ("162", "-1.5e3"), its grammar checked but never converted.
  Error ReadNumberText(std::string& out);
  // Reads any value, checking its grammar, and throws it away.
  Error SkipValue();

  // Objects: BeginObject, then NextMember until it yields false; after each true the caller
  // reads or skips the member's value. Arrays likewise with NextElement.
  Error BeginObject();
  Result<bool> NextMember(std::string& key);
  Error BeginArray();
  Result<bool> NextElement();

  // Succeeds when only white space is left.
  Error Finish();

  // The error for a next value that is not the `expected` kind of value for `key`; a syntax
  // error when no value starts here.
  Error WrongType(std::string_view expected, std::string_view key);

  // The error for a next value that the caller will not take for a reason of its own, `what`.
  Error Refuse(std::string_view what);

 private:
  struct Open {
    bool empty;  // no member or element read yet
  };

  void skipSpace();
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  Error fail(std::string_view what) const;
  // The error for the byte at the current offset (or the end of input) being out of place.
  Error unexpected() const;
  // Enters an array or object; the caller has checked the opening bracket.
  Error open();
  // Enters the container that `bracket` opens, for the caller to walk.
  Error begin(char bracket);
  Result<bool> next(char close);
  // The scanners start at the value's first byte and stop just after it.
  Error scanString(std::string* out);
  Error scanNumber();
  Error scanLiteral(std::string_view word);
  Error scanEscape(std::string* out);
  Error scanScalar();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Open> open_;   // containers opened by BeginObject and BeginArray
  std::size_t depth_ = 0;    // every open container, those being skipped included
  std::size_t decoded_ = 0;  // bytes of the strings read so far
};

// Reads the array that `key` holds into `out`, replacing it only when the whole array was read:
// each element into a new T by `read_element(in, element)`, except a null one, which leaves its
// T empty and in its place. More than `max_elements` elements are refused, so that what one
// decode allocates stays bounded whatever the reply holds.
template <typename T, typename ReadElement>
Error ReadCappedArray(JsonReader& in, std::string_view key, std::size_t max_elements,
                      std::vector<T>& out, ReadElement read_element) {
  if (in.Peek() != JsonReader::Kind::kArray) return in.WrongType("array", key);
  if (Error e = in.BeginArray(); !e.ok()) return e;
  std::vector<T> elements;
  for (;;) {
    const Result<bool> more = in.NextElement();
    if (!more.error.ok()) return more.error;
    if (!more.value) break;
    if (elements.size() == max_elements) {
      std::string what = "more than ";
      what += std::to_string(max_elements);
      what += " elements in \"";
      what += key;
      what += '"';
      return in.Refuse(what);
    }
    T& element = elements.emplace_back();
    if (in.Peek() == JsonReader::Kind::kNull) {
      if (Error e = in.ReadNull(); !e.ok()) return e;
    } else if (Error e = read_element(in, element); !e.ok()) {
      return e;
    }
  }
  out = std::move(elements);
  return {};
}

}  // namespace vantrel
