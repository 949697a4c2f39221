// What an update run needs from a record API, in the run's own words: find the record of a
// domain by name and type, and set its value. There are two implementations, one for each way
// of reaching DNSPod's records: DNSPod's token API (provider/dnspod/dnspod.h) and Tencent Cloud
// API 3.0, signed with an API key (provider/tencentcloud/tencentcloud_api.h). Tests put fakes
// here.
//
// Implementations are shared by every update run and are safe to call from several threads at
// once, also for the same domain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace vantrel {

// Which of the records of one name and type a search means: DNSPod keeps a record per
// resolution line, and may hold several values on one line. At most one field is set; none set,
// the first record listed.
struct RecordChoice {
  std::string line{};       // on the line of that name ("电信"), the first listed there
  std::string line_id{};    // on the line of that id ("10=0"), the first listed there
  std::string record_id{};  // the record of that id

  bool Empty() const { return line.empty() && line_id.empty() && record_id.empty(); }
};

// Where a listed record lies: its id and its line's name.
struct RecordPlace {
  std::string id;
  std::string line;

  friend bool operator==(const RecordPlace&, const RecordPlace&) = default;
};

// A record as the record API holds it: what a change needs to name it again.
struct FoundRecord {
  std::string id;
  std::string name;     // the prefix ("www", "@")
  std::string type;     // "A", "AAAA", ...
  std::string value;    // as the API holds it
  std::string line;     // the resolution line's name ("默认")
  std::string line_id;  // and its id, where the API gives one
  std::string ttl{};    // its TTL in seconds, where the API gives one and a change must repeat it
  // Where a change resets what it is not told (DNSPod's "Record.Modify"), what it must repeat,
  // as listed: `enabled` "1" or "0"; `weight` its decimal digits, empty when it has none;
  // `weight_unknown` when a weight is listed but not as one a change can send.
  std::string enabled{};
  std::string weight{};
  bool weight_unknown = false;
  // Every record with an id that the list held with this one's name and type, this one among
  // them, in listed order (of the pages read): whoever reports the change can say that there
  // were others.
  std::vector<RecordPlace> alike{};
};

class RecordApi {
 public:
  virtual ~RecordApi() = default;

  // The API's name as people know it ("DNSPod", "Tencent Cloud"), for reasons shown to them.
  virtual std::string_view Name() const = 0;

  // The first record of `domain` whose name is `name` and whose type is `type`, from a list
  // fetched for this call; with a `choice`, the first such record on that line, or the one with
  // that id. Without a choice, a first record that has no id counts as none; a choice passes
  // over records without an id. Errors by kind:
  //   kNoAnswer        the exchange failed, or its reply could not be decoded;
  //   kNotFound        the API answered and holds no such record (the message says so, and
  //                    names the records of that type that there are, or for a choice the
  //                    lines or ids of the records of that name and type);
  //   kRejected        the API answered with a failure of this call, or of the domain or
  //                    record it names (Code() is its status);
  //   kAccountRefused  the API refused the login or the account (Code() is its status), and
  //   kAccountHeld     also holds the account back for about an hour.
  // An error's message is the API's own text, or the platform's for kNoAnswer; it never holds
  // the login's secret.
  virtual Result<FoundRecord> FindRecord(const std::string& domain, const std::string& name,
                                         const std::string& type, const RecordChoice& choice) = 0;

  // Makes `record`, as FindRecord returned it for `domain`, hold `value`. Sends the change
  // whenever it can keep the record's other properties as they are (callers compare values
  // first); otherwise sends nothing and fails with kFailed, saying why. Other errors: as for
  // FindRecord, but never kNotFound.
  virtual Error SetRecord(const std::string& domain, const FoundRecord& record,
                          const std::string& value) = 0;
};

}  // namespace vantrel
