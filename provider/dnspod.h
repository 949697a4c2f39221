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

#include "provider/account_codes.h"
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

// An answer of the record API that refuses the whole login or account (provider/account_codes.h)
// rather than the one call.
struct AccountRefusal {
  std::string code;     // the status code, as received
  std::string message;  // DNSPod's status message as received; empty when it held the token
  AccountPause pause = AccountPause::kGrowing;

  friend bool operator==(const AccountRefusal&, const AccountRefusal&) = default;
};

// The outcome of one record call, for callers that must tell a refused account from the other
// failures.
struct RecordCallOutcome {
  enum class Kind {
    kNoAnswer,        // the exchange failed or its reply could not be decoded
    kAnswered,        // the API answered, with success or with a failure of this call alone
    kAccountRefused,  // an answer's status code refuses the login or the account
  };
  Error error;
  Kind kind = Kind::kNoAnswer;
  // kAccountRefused only. Every further call with the same login would be refused too, and
  // counts towards DNSPod's lock of the API login.
  AccountRefusal refusal{};
};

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
  // The same, telling a refused account apart.
  RecordCallOutcome FetchRecordList(const std::string& domain);

  // Makes the A record named `subDomain` in `domain` hold `value`: fetches a fresh list, takes
  // the first record with that name and type "A", and posts "Record.Ddns" only when its value
  // differs. Errors: those of GetRecordList, "record not found", the exchange's or decoder's
  // error, "update record error" when the provider's status code is not "1".
  Error SetDdnsRecord(const std::string& domain, const std::string& subDomain,
                      const std::string& value);
  // The same, telling a refused account apart: from "Record.List", or from "Record.Ddns", whose
  // error stays "update record error".
  RecordCallOutcome UpdateRecord(const std::string& domain, const std::string& subDomain,
                                 const std::string& value);

  const std::string LoginToken;  // "<id>,<token>"; never changed
  RecordCache RecordList;

 private:
  // The refusal for a reply whose status code is account-level; its message is dropped when it
  // holds the secret part of the login.
  AccountRefusal refusal(const AccountCode& code, std::string message) const;

  FormPoster post_;
  std::string api_base_;
};

}  // namespace vantrel
