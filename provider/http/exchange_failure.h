// A failed exchange worded for people: the reason that the companion program and the status
// line show.
#pragma once

#include <cstddef>
#include <string>

#include "support/error.h"

namespace vantrel {

// The most characters of an error's own text that a description shows.
inline constexpr std::size_t kMaxDescribedText = 120;

// A short English account of `error`, an exchange's failure (provider/http/http_exchange.h):
// "timed out after 10 s", "certificate not trusted", "could not resolve host", ... for the
// libcurl failures people meet most; otherwise the error's own text, with its printable
// characters only (support/printable.h), at most kMaxDescribedText of them.
std::string DescribeExchangeFailure(const Error& error);

}  // namespace vantrel
