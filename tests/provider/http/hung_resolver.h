// A system resolver that hangs, for one host name: this test program defines getaddrinfo
// itself, which takes precedence over the C library's (and a sanitizer's) for every caller in
// the process, libcurl's resolver threads included. Other names go on to the next definition.
#pragma once

#include <chrono>

namespace vantrel::testing {

// Lookups of this name block until ReleaseHungLookups, or for at most kHungLookupLimit, and
// then fail.
inline constexpr char kHungHost[] = "hung-resolver.test";
inline constexpr std::chrono::seconds kHungLookupLimit{20};

// How many lookups of kHungHost have started so far.
int HungLookupsStarted();

// Lets every blocked lookup return, and waits (at most ten seconds) until all have. True when
// they did.
bool ReleaseHungLookups();

}  // namespace vantrel::testing
