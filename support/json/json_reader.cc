#include "support/json/json_reader.h"

#include <cstdio>

#include "support/text.h"
#include "support/utf8.h"

namespace vantrel {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The four hexadecimal digits at `pos`, or -1 when there are not four.
long hex4(std::string_view s, std::size_t pos) {
  if (pos > s.size() || s.size() - pos < 4) return -1;
  long value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = HexDigitValue(s[pos + i]);
    if (digit < 0) return -1;
    value = value << 4 | digit;
  }
  return value;
}

bool isHighSurrogate(long c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(long c) { return c >= 0xDC00 && c <= 0xDFFF; }

const char* kindName(JsonReader::Kind kind) {
  switch (kind) {
    case JsonReader::Kind::kObject:
      return "object";
    case JsonReader::Kind::kArray:
      return "array";
    case JsonReader::Kind::kString:
      return "string";
    case JsonReader::Kind::kNumber:
      return "number";
    case JsonReader::Kind::kBool:
      return "boolean";
    case JsonReader::Kind::kNull:
      return "null";
    case JsonReader::Kind::kNone:
      break;
  }
  return "nothing";
}

}  // namespace

void JsonReader::skipSpace() {
  while (pos_ < text_.size() && isJsonSpace(text_[pos_])) ++pos_;
}

Error JsonReader::fail(std::string_view what) const {
  std::string text = "json: ";
  text += what;
  text += " at offset ";
  text += std::to_string(pos_);
  return Error::Fail(std::move(text));
}

Error JsonReader::unexpected() const {
  if (pos_ >= text_.size()) return fail("unexpected end of input");
  const auto byte = static_cast<unsigned char>(text_[pos_]);
  char what[40];
  if (byte > 0x20 && byte < 0x7F) {
    std::snprintf(what, sizeof what, "unexpected character '%c'", byte);
  } else {
    std::snprintf(what, sizeof what, "unexpected byte 0x%02X", byte);
  }
  return fail(what);
}

JsonReader::Kind JsonReader::Peek() {
  skipSpace();
  if (pos_ >= text_.size()) return Kind::kNone;
  switch (text_[pos_]) {
    case '{':
      return Kind::kObject;
    case '[':
      return Kind::kArray;
    case '"':
      return Kind::kString;
    case 't':
    case 'f':
      return Kind::kBool;
    case 'n':
      return Kind::kNull;
    case '-':
      return Kind::kNumber;
    default:
      if (text_[pos_] >= '0' && text_[pos_] <= '9') return Kind::kNumber;
      return Kind::kNone;
  }
}

Error JsonReader::Refuse(std::string_view what) {
  skipSpace();
  return fail(what);
}

Error JsonReader::WrongType(std::string_view expected, std::string_view key) {
  const Kind kind = Peek();
  if (kind == Kind::kNone) return unexpected();
  std::string what = "cannot decode ";
  what += kindName(kind);
  what += " into ";
  what += expected;
  what += " \"";
  what += ToValidUtf8(key);
  what += '"';
  return fail(what);
}

Error JsonReader::ReadNull() {
  skipSpace();
  if (!at('n')) return unexpected();
  return scanLiteral("null");
}

Error JsonReader::ReadString(std::string& out) {
  skipSpace();
  if (!at('"')) return unexpected();
  out.clear();
  return scanString(&out);
}

Error JsonReader::ReadNumberText(std::string& out) {
  skipSpace();
  if (Peek() != Kind::kNumber) return unexpected();
  const std::size_t start = pos_;
  if (Error e = scanNumber(); !e.ok()) return e;
  out.assign(text_.substr(start, pos_ - start));
  return {};
}

Error JsonReader::open() {
  if (depth_ >= kMaxDepth) return fail("nesting deeper than 10000 levels");
  ++pos_;
  ++depth_;
  return {};
}

Error JsonReader::begin(char bracket) {
  skipSpace();
  if (!at(bracket)) return unexpected();
  if (Error e = open(); !e.ok()) return e;
  open_.push_back({true});
  return {};
}

Error JsonReader::BeginObject() { return begin('{'); }

Error JsonReader::BeginArray() { return begin('['); }

// Moves past the separator before the next item of the innermost open container, or past its
// closing bracket (then false).
Result<bool> JsonReader::next(char close) {
  skipSpace();
  Open& top = open_.back();
  if (at(close)) {
    ++pos_;
    --depth_;
    open_.pop_back();
    return {false, {}};
  }
  if (!top.empty) {
    if (!at(',')) return {false, unexpected()};
    ++pos_;
  }
  top.empty = false;
  return {true, {}};
}

Result<bool> JsonReader::NextMember(std::string& key) {
  Result<bool> more = next('}');
  if (!more.error.ok() || !more.value) return more;
  if (Error e = ReadString(key); !e.ok()) return {false, e};
  skipSpace();
  if (!at(':')) return {false, unexpected()};
  ++pos_;
  return {true, {}};
}

Result<bool> JsonReader::NextElement() { return next(']'); }

Error JsonReader::SkipValue() {
  // Iterative, so that deep nesting costs heap instead of stack: `closers` holds the closing
  // bracket of every container opened here.
  std::string closers;
  const auto readKey = [&]() -> Error {
    skipSpace();
    if (!at('"')) return unexpected();
    if (Error e = scanString(nullptr); !e.ok()) return e;
    skipSpace();
    if (!at(':')) return unexpected();
    ++pos_;
    return {};
  };
  for (;;) {
    // A value starts here.
    skipSpace();
    if (at('{') || at('[')) {
      const char close = text_[pos_] == '{' ? '}' : ']';
      if (Error e = open(); !e.ok()) return e;
      skipSpace();
      if (!at(close)) {
        closers.push_back(close);
        if (close == '}') {
          if (Error e = readKey(); !e.ok()) return e;
        }
        continue;
      }
      ++pos_;  // an empty container, complete
      --depth_;
    } else if (Error e = scanScalar(); !e.ok()) {
      return e;
    }
    // A value is complete: go on to the next item, closing the containers this one ends.
    for (;;) {
      if (closers.empty()) return {};
      skipSpace();
      if (at(',')) {
        ++pos_;
        if (closers.back() == '}') {
          if (Error e = readKey(); !e.ok()) return e;
        }
        break;
      }
      if (!at(closers.back())) return unexpected();
      ++pos_;
      --depth_;
      closers.pop_back();
    }
  }
}

Error JsonReader::Finish() {
  skipSpace();
  if (pos_ < text_.size()) return unexpected();
  return {};
}

Error JsonReader::scanScalar() {
  switch (Peek()) {
    case Kind::kString:
      return scanString(nullptr);
    case Kind::kNumber:
      return scanNumber();
    case Kind::kBool:
      return scanLiteral(at('t') ? "true" : "false");
    case Kind::kNull:
      return scanLiteral("null");
    default:
      return unexpected();
  }
}

Error JsonReader::scanLiteral(std::string_view word) {
  for (const char c : word) {
    if (!at(c)) return unexpected();
    ++pos_;
  }
  return {};
}

Error JsonReader::scanNumber() {
  const auto digit = [&] {
    return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
  };
  const auto digits = [&]() -> Error {
    if (!digit()) return unexpected();
    while (digit()) ++pos_;
    return {};
  };
  if (at('-')) ++pos_;
  if (at('0')) {
    ++pos_;  // no digit may follow; the caller finds one out of place
  } else if (Error e = digits(); !e.ok()) {
    return e;
  }
  if (at('.')) {
    ++pos_;
    if (Error e = digits(); !e.ok()) return e;
  }
  if (at('e') || at('E')) {
    ++pos_;
    if (at('+') || at('-')) ++pos_;
    if (Error e = digits(); !e.ok()) return e;
  }
  return {};
}

Error JsonReader::scanString(std::string* out) {
  ++pos_;  // the opening quote
  for (;;) {
    // Checked before each character, which adds at most four bytes.
    if (out != nullptr && out->size() > kMaxTextBytes - decoded_) {
      return fail("decoded text larger than " + std::to_string(kMaxTextBytes) + " bytes");
    }
    if (pos_ >= text_.size()) return unexpected();
    const auto byte = static_cast<unsigned char>(text_[pos_]);
    if (byte == '"') {
      ++pos_;
      if (out != nullptr) decoded_ += out->size();
      return {};
    }
    if (byte == '\\') {
      if (Error e = scanEscape(out); !e.ok()) return e;
    } else if (byte < 0x20) {
      return fail("control character in string");
    } else if (byte < 0x80) {
      if (out) out->push_back(static_cast<char>(byte));
      ++pos_;
    } else {
      const Utf8Char c = DecodeUtf8(text_, pos_);
      if (out) {
        if (c.valid) {
          out->append(text_.substr(pos_, c.length));
        } else {
          AppendUtf8(*out, kReplacementChar);
        }
      }
      pos_ += c.length;
    }
  }
}

Error JsonReader::scanEscape(std::string* out) {
  ++pos_;  // the backslash
  if (pos_ >= text_.size()) return unexpected();
  char plain;
  switch (text_[pos_]) {
    case '"':
    case '\\':
    case '/':
      plain = text_[pos_];
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      const long first = hex4(text_, pos_ + 1);
      if (first < 0) {
        ++pos_;
        while (pos_ < text_.size() && HexDigitValue(text_[pos_]) >= 0) ++pos_;
        return unexpected();
      }
      pos_ += 5;
      char32_t code = static_cast<char32_t>(first);
      if (isHighSurrogate(first)) {
        // A pair only when a low surrogate escape follows at once; otherwise the high half is
        // lone and what follows is read on its own.
        const long second = at('\\') && pos_ + 1 < text_.size() && text_[pos_ + 1] == 'u'
                                ? hex4(text_, pos_ + 2)
                                : -1;
        if (isLowSurrogate(second)) {
          code = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
          pos_ += 6;
        } else {
          code = kReplacementChar;
        }
      } else if (isLowSurrogate(first)) {
        code = kReplacementChar;
      }
      if (out) AppendUtf8(*out, code);
      return {};
    }
    default:
      return fail("invalid escape");
  }
  if (out) out->push_back(plain);
  ++pos_;
  return {};
}

}  // namespace vantrel
