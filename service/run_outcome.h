// What one update run did, as the run reports it to whoever watches the service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"

namespace vantrel {

// The most characters of the other side's code that a report shows: long enough for API 3.0's
// codes ("FailedOperation.DomainOwnedByOtherUser").
inline constexpr std::size_t kMaxShownCode = 64;
// The most characters of an address, or of a record's value, that a report shows: the longest
// text of an IPv6 address (INET6_ADDRSTRLEN less its NUL).
inline constexpr std::size_t kMaxShownAddress = 45;

// What a run did with the records of one type (A, or AAAA); a run over both types reports the
// A records' outcome with the AAAA records' one in `other_types`.
struct RunOutcome {
  enum class Kind {
    kLookupFailed,  // no public address: nothing was decided
    kUnchanged,     // the address was the remembered one: nothing was sent
    kRecordsTried,  // every configured record was tried with `ip`
    kOvertaken,     // a later run looked up another address and took over; it reports instead
  };
  Kind kind = Kind::kLookupFailed;
  std::string ip;           // empty for kLookupFailed
  std::size_t records = 0;  // records tried (kRecordsTried only)
  std::size_t failed = 0;   // of those, how many failed

  // DNSPod refused the login or the account, in this run or in one before it whose pause kept
  // this run from the record API (kRecordsTried only).
  struct Refusal {
    std::string code;               // the API's, as received
    std::string message;            // the API's, as received (possibly empty)
    std::uint64_t paused_runs = 0;  // scheduled runs after this one that skip the record API
    std::string api = "DNSPod";     // the record API's name (RecordApi::Name)
  };
  std::optional<Refusal> refusal{};

  // What became of one record that the run tried (kRecordsTried, and kOvertaken for the records
  // before it stopped).
  struct RecordReport {
    enum class Result {
      kSet,       // it held another value and now holds `ip`
      kHeld,      // it already held `ip`: nothing was sent
      kWouldSet,  // a dry run found another value there
      kFailed,
    };
    std::string name;  // as people name it (RecordName)
    Result result = Result::kFailed;
    std::string previous;  // the value the record held, where it was found
    std::string reason;    // kFailed only (FailureReason)
    // Where the name has several records of the type and the configuration chose none of them:
    // which one the run took (ChoiceNote, service/choice_note.h); empty otherwise.
    std::string note{};
    // The address the record was to hold: the run's `ip`, or for a record with ipv6_host its
    // host's address on the same network (HostAddress).
    std::string ip{};
  };
  std::vector<RecordReport> reports{};  // in the order of the configuration
  // kLookupFailed: why, worded for people (FailureReason; an IPv4 lookup's own reason, such as
  // an interface's, whole up to 320 characters).
  std::string lookup_reason{};

  // The records' type: `ip` is an IPv4 address for A, an IPv6 address for AAAA.
  RecordType type = RecordType::kA;
  // A run over A and AAAA records: the AAAA records' outcome (one element, whose own
  // other_types is empty), this one being the A records'. Empty when the configuration has
  // records of one type only.
  std::vector<RunOutcome> other_types{};
};

}  // namespace vantrel
