// gMock matchers for vantrel::Error.
#pragma once

#include <gmock/gmock.h>

#include "support/error.h"

namespace vantrel::testing {

// Matches a successful Error, printing the failure's text otherwise.
MATCHER(IsOk, "is success") {
  if (arg.ok()) return true;
  *result_listener << "failed with \"" << arg.Message() << "\"";
  return false;
}

// Matches a failed Error whose text matches `text_matcher`.
MATCHER_P(FailsWith, text_matcher,
          "fails with a text that " + ::testing::DescribeMatcher<std::string>(text_matcher)) {
  if (arg.ok()) {
    *result_listener << "succeeded";
    return false;
  }
  return ::testing::ExplainMatchResult(text_matcher, arg.Message(), result_listener);
}

// Matches a failed Error of `kind` whose code is `code` and whose text is `message`.
MATCHER_P3(FailsAs, kind, code, message, "fails as the given kind, code and text") {
  if (arg.ok()) {
    *result_listener << "succeeded";
    return false;
  }
  *result_listener << "kind " << static_cast<int>(arg.Kind()) << ", code \"" << arg.Code()
                   << "\", text \"" << arg.Message() << "\"";
  return arg.Kind() == kind && arg.Code() == code && arg.Message() == message;
}

}  // namespace vantrel::testing
