// DNSPod: the client of the DNSPod record API ("Record.List" and "Record.Ddns"), with a
// per-domain cache of the latest record list.
//
// One client is shared by every update run; all members are safe to call from several
// threads at once, also for the same domain.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "provider/record_reply.h"
#include "support/text.h"

namespace vantrel {

// How a form reaches the API: HttpClient::PostForm in production (service/run_wiring.h), a fake
// in tests.
using FormPoster = std::function<Result<std::string>(const std::string& url, const Form& form)>;

// Origin of the record API (compiled in; HTTPS).
const std::string& RecordApiBase();

// Domain -> the last successful "Record.List" reply, as an immutable snapshot. A store replaces
// the entry whole; a load hands out the snapshot, which no later store can change.
class RecordCache {
 public:
  void Store(const std::string& domain, std::shared_ptr<const RecordList> list);
  // The snapshot for `domain`, or null when none was stored.
  std::shared_ptr<const RecordList> Load(const std::string& domain) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const RecordList>> entries_;
};

// The outcome of one record call, for callers that must tell a refused login from the other
// failures.
struct RecordCallOutcome {
  Error error;
  // "Record.List" answered with a status code that refuses the login itself ("-1": login
  // failed, "-8": login blocked after too many failures). Every further call with the same
  // login would be refused too, and counts towards the provider's ban on failed logins.
  bool login_refused = false;
};

// True for the "Record.List" status codes that refuse the login: "-1" and "-8".
bool IsLoginRefusal(std::string_view status_code);

class DNSPod {
 public:
  // A client that posts through `post` to `api_base` + "/Record.List" and "/Record.Ddns".
  DNSPod(std::string login_token, FormPoster post, std::string api_base);

  // A new form with the fields every call sends: login_token and format=json.
  Form publicRequest() const;

  // Fetches the records of `domain` and stores them in the cache. Errors: the exchange's or the
  // decoder's error, or the provider's status message verbatim (possibly empty) when the status
  // code is not "1". A failed call leaves the cache as it was.
  Error GetRecordList(const std::string& domain);
  // The same, telling a refused login apart.
  RecordCallOutcome FetchRecordList(const std::string& domain);

  // Makes the A record named `subDomain` in `domain` hold `value`: fetches a fresh list, takes
  // the first record with that name and type "A", and posts "Record.Ddns" only when its value
  // differs. Errors: those of GetRecordList, "record not found", the exchange's or decoder's
  // error, "update record error" when the provider's status code is not "1".
  Error SetDdnsRecord(const std::string& domain, const std::string& subDomain,
                      const std::string& value);
  // The same, telling a refused login apart.
  RecordCallOutcome UpdateRecord(const std::string& domain, const std::string& subDomain,
                                 const std::string& value);

  const std::string LoginToken;  // "<id>,<token>"; never changed
  RecordCache RecordList;

 private:
  FormPoster post_;
  std::string api_base_;
};

}  // namespace vantrel
