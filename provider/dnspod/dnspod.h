// DNSPod: the client of the DNSPod record API ("Record.List", "Record.Ddns" and "Record.Modify")
// behind the record-API seam (provider/record_api.h), with a per-domain cache of the latest record
// list.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "provider/dnspod/account_codes.h"
#include "provider/dnspod/record_reply.h"
#include "provider/http/http_exchange.h"
#include "provider/record_api.h"
#include "support/error.h"
#include "support/form.h"

namespace vantrel {

// Origin of the record API (compiled in; HTTPS).
const std::string& RecordApiBase();

// How much memory the record cache may hold at most. A list of the 3,000 records DNSPod gives in
// one call takes about 1.5 MiB; the largest list that a reply may decode to (10,000 records,
// 4 MiB of text) a little less than the bound.
inline constexpr std::size_t kMaxCachedListBytes = 8 * 1024 * 1024;

// The memory that `list` takes, its texts and records included (approximately: the allocator's
// own overhead is not counted).
std::size_t ListMemory(const RecordList& list);

// Domain -> the last successful "Record.List" reply, as an immutable snapshot shared with the
// call that fetched it. A store replaces the entry whole and lets go of the snapshot it held,
// which no store ever changes. The cache holds at most `max_bytes` (ListMemory) in all: a store
// that would pass it drops the least recently stored entries until it fits, the new one included
// when it alone does not. Nothing reads an entry back: each call works on the list it fetched
// itself, so nothing that a run does depends on what was dropped.
class RecordCache {
 public:
  explicit RecordCache(std::size_t max_bytes = kMaxCachedListBytes) : max_bytes_(max_bytes) {}

  void Store(const std::string& domain, std::shared_ptr<const RecordList> list);

 private:
  struct Entry {
    std::shared_ptr<const RecordList> list;
    std::size_t bytes;
    std::list<std::string>::iterator use;  // its place in uses_
  };

  const std::size_t max_bytes_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;  // guarded by mutex_
  std::list<std::string> uses_;           // domains, most recently stored first; guarded by mutex_
  std::size_t bytes_ = 0;                 // guarded by mutex_
};

// The most "Record.List" calls that one search for a record makes: the first page and up to 19
// more (60,000 records at dnsapi.cn's 3,000 a page, 10,000 at api.dnspod.com's 500).
inline constexpr std::size_t kMaxListPages = 20;

// The record API over DNSPod's token API: "Record.List" finds a record, "Record.Ddns" sets the
// value of an A record and "Record.Modify" that of an AAAA record. Answers whose status code is
// account-level (provider/dnspod/account_codes.h, which also tells a domain's "-7" and "-8" from
// the account's) are kAccountRefused errors, or kAccountHeld where DNSPod holds the account for
// an hour; any other status than "1" is kRejected: a failure of that domain's record alone. Errors
// carry DNSPod's status code and message, the message dropped when it holds the token's secret
// part.
class DNSPod final : public RecordApi {
 public:
  // A client that posts through `exchange` to `api_base` + "/Record.List", "/Record.Ddns" and
  // "/Record.Modify". `exchange` must outlive the client. `before_further_page`, when given, is
  // called before each "Record.List" call past a search's first (one more exchange than a
  // record's usual two), from the thread that searches.
  DNSPod(std::string login_token, HttpExchange& exchange, std::string api_base,
         std::function<void()> before_further_page = {});

  std::string_view Name() const override { return "DNSPod"; }

  // A new form with the fields every call sends: login_token and format=json.
  Form publicRequest() const;

  // Fetches the records of `domain` and stores them in the cache; on success `list`, when
  // given, receives the snapshot fetched. Errors: as for RecordApi::FindRecord, never
  // kNotFound. A failed call leaves the cache as it was.
  Error GetRecordList(const std::string& domain,
                      std::shared_ptr<const vantrel::RecordList>* list = nullptr);

  // The first record named `name` with type `type` (and on the line, or of the id, that
  // `choice` names) in a list fetched by GetRecordList; a record without an id counts as none
  // ("record not found"). When the list's "info" says that the domain holds more records than it
  // gave and the record is not among them, the next pages follow ("offset" and "length", the
  // first page's size), up to kMaxListPages in all, before the record counts as missing; only
  // the first page is cached. The records alike are those of the pages read.
  Result<FoundRecord> FindRecord(const std::string& domain, const std::string& name,
                                 const std::string& type, const RecordChoice& choice) override;
  // Posts "Record.Ddns" with the record's id and line, its name as sub_domain, and `value`; for
  // an AAAA record, "Record.Modify" with the same and the record's type, TTL (none when
  // `record.ttl` is empty), status and weight (none when it has none). An AAAA record whose
  // state or weight is not listed as one that can be sent is not changed (kFailed). Both
  // replies are read alike: status code "1" is success.
  Error SetRecord(const std::string& domain, const FoundRecord& record,
                  const std::string& value) override;

  const std::string LoginToken;  // "<id>,<token>"; never changed
  RecordCache RecordList;

 private:
  // The error for an answer whose status code is not "1"; its message is dropped when it holds
  // the secret part of the login.
  Error answerError(const std::string& code, std::string message) const;
  // One "Record.List" call for `domain`; with `page` (offset and length), that page of it.
  // Errors: as for GetRecordList.
  Error listCall(const std::string& domain,
                 const std::optional<std::pair<std::size_t, std::size_t>>& page,
                 vantrel::RecordList& list);

  HttpExchange& exchange_;
  std::string api_base_;
  std::function<void()> before_further_page_;
};

}  // namespace vantrel
