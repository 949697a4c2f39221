// DNSPod: the client of the DNSPod record API ("Record.List" and "Record.Ddns"), with a
// per-domain cache of the latest record list.
//
// One client is shared by every update run; all members are safe to call from several
// threads at once, also for the same domain.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "provider/dnspod/account_codes.h"
#include "provider/dnspod/record_reply.h"
#include "support/error.h"
#include "support/form.h"

namespace vantrel {

// How a form reaches the API: HttpClient::PostForm in production (service/run_wiring.h), a fake
// in tests.
using FormPoster = std::function<Result<std::string>(const std::string& url, const Form& form)>;

// Origin of the record API (compiled in; HTTPS).
const std::string& RecordApiBase();

// How much memory the record cache may hold at most. A list of the 3,000 records DNSPod gives in
// one call takes about 1.5 MiB; the largest list that a reply may decode to (10,000 records,
// 4 MiB of text) a little less than the bound.
inline constexpr std::size_t kMaxCachedListBytes = 8 * 1024 * 1024;

// The memory that `list` takes, its texts and records included (approximately: the allocator's
// own overhead is not counted).
std::size_t ListMemory(const RecordList& list);

// Domain -> the last successful "Record.List" reply, as an immutable snapshot. A store replaces
// the entry whole; a load hands out the snapshot, which no later store can change. The cache
// holds at most `max_bytes` (ListMemory) in all: a store that would pass it drops the least
// recently stored or loaded entries until it fits, the new one included when it alone does not.
// Nothing reads an entry back but tests: each call works on the list it fetched itself, so
// nothing that a run does depends on what was dropped.
class RecordCache {
 public:
  explicit RecordCache(std::size_t max_bytes = kMaxCachedListBytes) : max_bytes_(max_bytes) {}

  void Store(const std::string& domain, std::shared_ptr<const RecordList> list);
  // The snapshot for `domain`, or null when none is held.
  std::shared_ptr<const RecordList> Load(const std::string& domain);
  // What the entries take in all.
  std::size_t Bytes() const;

 private:
  struct Entry {
    std::shared_ptr<const RecordList> list;
    std::size_t bytes;
    std::list<std::string>::iterator use;  // its place in uses_
  };

  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // guarded by mutex_
  std::list<std::string> uses_;           // domains, most recently used first; guarded by mutex_
  std::size_t bytes_ = 0;                 // guarded by mutex_
};

// An answer of the record API that refuses the whole login or account
// (provider/dnspod/account_codes.h) rather than the one call.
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
    kStopped,         // the caller's check said not to send the change request: nothing changed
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
  // The same, telling a refused account apart; on success `list`, when given, receives the
  // snapshot fetched.
  RecordCallOutcome FetchRecordList(const std::string& domain,
                                    std::shared_ptr<const vantrel::RecordList>* list = nullptr);

  // Makes the A record named `subDomain` in `domain` hold `value`: fetches a fresh list, takes
  // the first record with that name and type "A", and posts "Record.Ddns" only when its value
  // differs. Errors: those of GetRecordList, "record not found", the exchange's or decoder's
  // error, "update record error" when the provider's status code is not "1".
  Error SetDdnsRecord(const std::string& domain, const std::string& subDomain,
                      const std::string& value);
  // The same, telling a refused account apart: from "Record.List", or from "Record.Ddns", whose
  // error stays "update record error". When `may_change` is given, it is asked once the list has
  // come, before any "Record.Ddns" is sent; when it answers false, nothing more is sent and the
  // outcome is kStopped with the error "stopped before the change".
  RecordCallOutcome UpdateRecord(const std::string& domain, const std::string& subDomain,
                                 const std::string& value,
                                 const std::function<bool()>& may_change = nullptr);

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
