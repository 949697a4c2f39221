#include "provider/dnspod/dnspod.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "provider/dnspod/build_config.h"
#include "provider/record_chooser.h"

namespace vantrel {

const std::string& RecordApiBase() {
  static const std::string base = build::kRecordApiBase;
  return base;
}

std::size_t ListMemory(const RecordList& list) {
  // A text's own allocation, when it has one (short ones live inside the object).
  const auto text = [](const std::string& s) {
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
  };
  std::size_t bytes = sizeof(RecordList) + text(list.Status.Code) + text(list.Status.Message) +
                      text(list.Status.CreatedAt) + list.Records.capacity() * sizeof(RecordInfo);
  for (const RecordInfo& r : list.Records) {
    for (const std::string* field :
         {&r.Id, &r.Ttl, &r.Value, &r.Enabled, &r.Status, &r.UpdatedOn, &r.Name, &r.Line, &r.LineId,
          &r.Type, &r.MonitorStatus, &r.Remark, &r.UseAqb, &r.Mx}) {
      bytes += text(*field);
    }
  }
  return bytes;
}

void RecordCache::Store(const std::string& domain, std::shared_ptr<const RecordList> list) {
  const std::size_t bytes = ListMemory(*list);
  std::vector<std::shared_ptr<const RecordList>> dropped;  // released outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  auto [found, added] = entries_.try_emplace(domain);
  Entry& entry = found->second;
  if (added) {
    uses_.push_front(domain);
  } else {
    bytes_ -= entry.bytes;
    dropped.push_back(std::move(entry.list));
    uses_.splice(uses_.begin(), uses_, entry.use);
  }
  entry = Entry{std::move(list), bytes, uses_.begin()};
  bytes_ += bytes;
  while (bytes_ > max_bytes_) {
    const auto oldest = entries_.find(uses_.back());
    bytes_ -= oldest->second.bytes;
    dropped.push_back(std::move(oldest->second.list));
    entries_.erase(oldest);
    uses_.pop_back();
  }
}

DNSPod::DNSPod(std::string login_token, HttpExchange& exchange, std::string api_base,
               std::function<void()> before_further_page)
    : LoginToken(std::move(login_token)),
      exchange_(exchange),
      api_base_(std::move(api_base)),
      before_further_page_(std::move(before_further_page)) {}

Form DNSPod::publicRequest() const {
  return Form{{"login_token", {LoginToken}}, {"format", {"json"}}};
}

namespace {

// A failed exchange as the record API's failure: no answer, with the exchange's own text and
// code.
Error noAnswer(const Error& exchange) {
  return Error::Fail(ErrorKind::kNoAnswer, exchange.Message(), exchange.Code());
}

// The names of one type's records over the pages read, for "record not found: no A record named
// home in example.com (A records there: www, @)" where no record of the name and type was
// listed; at most the first kShownNames are listed.
class NotFound {
 public:
  explicit NotFound(const std::string& type) : type_(type) {}

  void Add(const vantrel::RecordList& page) {
    for (const RecordInfo& record : page.Records) {
      if (record.Type != type_ || record.Id.empty()) continue;
      if (++count_ > kShownNames) {
        if (!names_.ends_with(", ...")) names_ += ", ...";
        return;
      }
      if (!names_.empty()) names_ += ", ";
      names_ += record.Name;
    }
  }

  // The error, worded by `chooser`. `read` < `total`: the search stopped after the first `read`
  // of the domain's `total` records.
  Error Make(const RecordChooser& chooser, std::uint64_t read, std::uint64_t total) const {
    std::string message =
        chooser.NotFoundMessage(names_.empty() ? " (no " + type_ + " records there)"
                                               : " (" + type_ + " records there: " + names_ + ")");
    if (read < total) {
      message += "; only the first " + std::to_string(read) + " of its " + std::to_string(total) +
                 " records were read";
    }
    return Error::Fail(ErrorKind::kNotFound, std::move(message));
  }

 private:
  static constexpr std::size_t kShownNames = 10;
  const std::string& type_;
  std::string names_;
  std::size_t count_ = 0;
};

// The record as the run needs it, with what "Record.Modify" must repeat to keep it as it is:
// DNSPod lists a weight only where the domain's plan has weights, 0 to 100
// (https://dnspod.github.io/dnspod-api-doc/records.html, "Record.Modify": weight).
FoundRecord foundRecord(const RecordInfo& r) {
  FoundRecord found{.id = r.Id,
                    .name = r.Name,
                    .type = r.Type,
                    .value = r.Value,
                    .line = r.Line,
                    .line_id = r.LineId,
                    .ttl = r.Ttl,
                    .enabled = r.Enabled};
  if (r.Weight.state == ListedNumber::State::kNumber && r.Weight.value <= 100) {
    found.weight = std::to_string(r.Weight.value);
  } else if (r.Weight.state != ListedNumber::State::kAbsent) {
    found.weight_unknown = true;
  }
  return found;
}

}  // namespace

Error DNSPod::answerError(const std::string& code, std::string message) const {
  const std::size_t comma = LoginToken.find(',');
  const std::string_view secret = comma == std::string::npos
                                      ? std::string_view(LoginToken)
                                      : std::string_view(LoginToken).substr(comma + 1);
  // Read before the message may be dropped: "-7" and "-8" name one domain's plan by it.
  const AccountCode* account = FindAccountCode(code, message);
  if (!secret.empty() && message.find(secret) != std::string::npos) message.clear();
  ErrorKind kind = ErrorKind::kRejected;
  if (account != nullptr) kind = AccountRefusalKind(account->pause);
  return Error::Fail(kind, std::move(message), code);
}

Error DNSPod::listCall(const std::string& domain,
                       const std::optional<std::pair<std::size_t, std::size_t>>& page,
                       vantrel::RecordList& list) {
  Form form = publicRequest();
  form["domain"] = {domain};
  if (page) {
    form["offset"] = {std::to_string(page->first)};
    form["length"] = {std::to_string(page->second)};
  }
  Result<std::string> reply = exchange_.PostForm(api_base_ + "/Record.List", form);
  if (!reply.error.ok()) return noAnswer(reply.error);
  if (Error e = DecodeRecordList(reply.value, list); !e.ok()) {
    return Error::Fail(ErrorKind::kNoAnswer, e.Message());
  }
  if (list.Status.Code != "1") return answerError(list.Status.Code, list.Status.Message);
  return Error();
}

Error DNSPod::GetRecordList(const std::string& domain,
                            std::shared_ptr<const vantrel::RecordList>* fetched) {
  auto list = std::make_shared<vantrel::RecordList>();
  if (Error e = listCall(domain, std::nullopt, *list); !e.ok()) return e;
  if (fetched != nullptr) *fetched = list;
  RecordList.Store(domain, std::move(list));
  return Error();
}

Result<FoundRecord> DNSPod::FindRecord(const std::string& domain, const std::string& name,
                                       const std::string& type, const RecordChoice& choice) {
  // The list this call fetched, whatever the cache has kept of it or stored since.
  std::shared_ptr<const vantrel::RecordList> first;
  if (Error listed = GetRecordList(domain, &first); !listed.ok()) return {{}, listed};
  // DNSPod gives at most 3,000 records a call (500 at api.dnspod.com), and says in "info" how
  // many the domain holds; "offset" and "length" ask for the rest
  // (https://dnspod.github.io/dnspod-api-doc/records.html and
  // https://docs.dnspod.com/api/get-record-list/, "Record.List"). Each record names its line
  // twice, "line" (its name, "默认") and "line_id" ("0", "10=1"), which is how a choice finds it
  // (the same page, and Record.Create's record_line and record_line_id).
  const ListedNumber total = first->Info.RecordTotal;
  const std::size_t page_size = first->Records.size();
  RecordChooser chooser(domain, name, type, choice);
  NotFound not_found(type);
  const vantrel::RecordList* page = first.get();
  vantrel::RecordList further;
  std::size_t read = 0;
  for (std::size_t pages = 1;; ++pages) {
    // The whole page is read, also past the record meant, for the records alike.
    const RecordInfo* meant = nullptr;
    for (const RecordInfo& record : page->Records) {
      if (chooser.Offer(record.Id, record.Name, record.Type, record.Line, record.LineId)) {
        meant = &record;
      }
    }
    not_found.Add(*page);
    if (meant != nullptr) return {chooser.Found(foundRecord(*meant)), Error()};
    if (chooser.Decided()) return {{}, not_found.Make(chooser, 0, 0)};
    read += page->Records.size();
    const bool more = total.state == ListedNumber::State::kNumber && read < total.value;
    // An empty page would be asked for again and again.
    if (!more || page->Records.empty()) break;
    if (pages == kMaxListPages) return {{}, not_found.Make(chooser, read, total.value)};
    if (before_further_page_) before_further_page_();
    further = vantrel::RecordList();
    if (Error e = listCall(domain, std::pair{read, page_size}, further); !e.ok()) {
      // "10": no records past the offset (some went while the pages were read).
      if (e.Code() == "10") break;
      return {{}, e};
    }
    page = &further;
  }
  return {{}, not_found.Make(chooser, 0, 0)};
}

Error DNSPod::SetRecord(const std::string& domain, const FoundRecord& record,
                        const std::string& value) {
  Form form = publicRequest();
  form["domain"] = {domain};
  form["record_id"] = {record.id};
  form["sub_domain"] = {record.name};
  form["record_line"] = {record.line};
  form["value"] = {value};
  std::string url = api_base_;
  if (record.type == "AAAA") {
    // "Record.Ddns" documents its value as an IPv4 address only. "Record.Modify" sets a record
    // of any type, and takes its type and, apart from the value, its TTL, which would otherwise
    // fall back to a default ("Record.Modify" at
    // https://docs.dnspod.com/api/5fe1a5a16e336701a2111c76/ and at
    // https://dnspod.github.io/dnspod-api-doc/records.html: domain or domain_id, record_id,
    // sub_domain, record_type, record_line or record_line_id, value, ttl). So with its status,
    // which defaults to "enable", and its weight, which is gone unless sent (the same page:
    // status "enable" or "disable", weight 0 to 100): a disabled record stays disabled.
    if (record.enabled != "1" && record.enabled != "0") {
      return Error::Fail(
          "not changed: DNSPod lists the record neither as enabled nor as disabled, and the "
          "change would enable it");
    }
    if (record.weight_unknown) {
      return Error::Fail(
          "not changed: DNSPod lists the record's weight as something other than a whole "
          "number from 0 to 100, and the change would drop it");
    }
    form["record_type"] = {record.type};
    if (!record.ttl.empty()) form["ttl"] = {record.ttl};
    form["status"] = {record.enabled == "1" ? "enable" : "disable"};
    if (!record.weight.empty()) form["weight"] = {record.weight};
    url += "/Record.Modify";
  } else {
    url += "/Record.Ddns";
  }
  Result<std::string> reply = exchange_.PostForm(url, form);
  if (!reply.error.ok()) return noAnswer(reply.error);
  // Both calls answer a status and the record; only the status is read.
  DdnsReply ddns;
  if (Error e = DecodeDdnsReply(reply.value, ddns); !e.ok()) {
    return Error::Fail(ErrorKind::kNoAnswer, e.Message());
  }
  if (ddns.Status.Code == "1") return Error();
  // The verdict is DdnsReply's; the message is read apart, and stays empty when the reply's
  // status holds something other than text where a message would be.
  ReplyStatus status;
  const bool with_message = DecodeReplyStatus(reply.value, status).ok();
  return answerError(ddns.Status.Code, with_message ? status.Status.Message : std::string());
}

}  // namespace vantrel
