// How long a record API's refusal of the login or the account pauses it, in the words every
// record client shares: each client's table of codes (provider/dnspod/account_codes.h,
// provider/tencentcloud/api_codes.h) says which pause a code asks for, and the client reports it
// to the run as the kind of its Error (support/error.h), which service/record_api_pause.h turns
// into skipped runs.
#pragma once

#include "support/error.h"

namespace vantrel {

// How the pause of the record API that an account-level code asks for is measured.
enum class AccountPause {
  kGrowing,  // longer with every such refusal in a row, up to about an hour
  kHour,     // about an hour at once: DNSPod itself holds the account that long
};

// The kind of the Error that reports a refusal asking for `pause`: kAccountHeld for an hour's,
// kAccountRefused for a growing one.
constexpr ErrorKind AccountRefusalKind(AccountPause pause) {
  return pause == AccountPause::kHour ? ErrorKind::kAccountHeld : ErrorKind::kAccountRefused;
}

}  // namespace vantrel
