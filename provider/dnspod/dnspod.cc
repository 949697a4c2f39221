#include "provider/dnspod/dnspod.h"

#include <utility>
#include <vector>

#include "build_config.h"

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

std::shared_ptr<const RecordList> RecordCache::Load(const std::string& domain) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(domain);
  if (found == entries_.end()) return nullptr;
  uses_.splice(uses_.begin(), uses_, found->second.use);
  return found->second.list;
}

std::size_t RecordCache::Bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

DNSPod::DNSPod(std::string login_token, FormPoster post, std::string api_base)
    : LoginToken(std::move(login_token)), post_(std::move(post)), api_base_(std::move(api_base)) {}

Form DNSPod::publicRequest() const {
  return Form{{"login_token", {LoginToken}}, {"format", {"json"}}};
}

AccountRefusal DNSPod::refusal(const AccountCode& code, std::string message) const {
  const std::size_t comma = LoginToken.find(',');
  const std::string_view secret = comma == std::string::npos
                                      ? std::string_view(LoginToken)
                                      : std::string_view(LoginToken).substr(comma + 1);
  if (!secret.empty() && message.find(secret) != std::string::npos) message.clear();
  return {std::string(code.code), std::move(message), code.pause};
}

Error DNSPod::GetRecordList(const std::string& domain) { return FetchRecordList(domain).error; }

RecordCallOutcome DNSPod::FetchRecordList(const std::string& domain,
                                          std::shared_ptr<const vantrel::RecordList>* fetched) {
  Form form = publicRequest();
  form["domain"] = {domain};
  Result<std::string> reply = post_(api_base_ + "/Record.List", form);
  if (!reply.error.ok()) return {reply.error};
  auto list = std::make_shared<vantrel::RecordList>();
  if (Error e = DecodeRecordList(reply.value, *list); !e.ok()) return {e};
  if (list->Status.Code != "1") {
    RecordCallOutcome failed{Error::Fail(list->Status.Message), RecordCallOutcome::Kind::kAnswered};
    if (const AccountCode* code = FindAccountCode(list->Status.Code); code != nullptr) {
      failed.kind = RecordCallOutcome::Kind::kAccountRefused;
      failed.refusal = refusal(*code, list->Status.Message);
    }
    return failed;
  }
  if (fetched != nullptr) *fetched = list;
  RecordList.Store(domain, std::move(list));
  return {.error = {}, .kind = RecordCallOutcome::Kind::kAnswered};
}

Error DNSPod::SetDdnsRecord(const std::string& domain, const std::string& subDomain,
                            const std::string& value) {
  return UpdateRecord(domain, subDomain, value).error;
}

RecordCallOutcome DNSPod::UpdateRecord(const std::string& domain, const std::string& subDomain,
                                       const std::string& value,
                                       const std::function<bool()>& may_change) {
  // The list this call fetched, whatever the cache has kept of it or stored since.
  std::shared_ptr<const vantrel::RecordList> list;
  if (RecordCallOutcome listed = FetchRecordList(domain, &list); !listed.error.ok()) return listed;
  const RecordInfo* found = nullptr;
  if (list) {
    for (const RecordInfo& record : list->Records) {
      if (record.Name == subDomain && record.Type == "A") {
        found = &record;
        break;
      }
    }
  }
  // From here on the API has answered this call, whatever follows.
  RecordCallOutcome outcome{.error = {}, .kind = RecordCallOutcome::Kind::kAnswered};
  if (found == nullptr || found->Id.empty()) {
    outcome.error = Error::Fail("record not found");
    return outcome;
  }
  if (found->Value == value) return outcome;
  if (may_change && !may_change()) {
    return {.error = Error::Fail("stopped before the change"),
            .kind = RecordCallOutcome::Kind::kStopped};
  }

  Form form = publicRequest();
  form["domain"] = {domain};
  form["record_id"] = {found->Id};
  form["sub_domain"] = {subDomain};
  form["record_line"] = {found->Line};
  form["value"] = {value};
  Result<std::string> reply = post_(api_base_ + "/Record.Ddns", form);
  if (!reply.error.ok()) {
    outcome.error = reply.error;
    return outcome;
  }
  DdnsReply ddns;
  if (Error e = DecodeDdnsReply(reply.value, ddns); !e.ok()) {
    outcome.error = e;
    return outcome;
  }
  if (ddns.Status.Code == "1") return outcome;
  outcome.error = Error::Fail("update record error");
  if (const AccountCode* code = FindAccountCode(ddns.Status.Code); code != nullptr) {
    // The verdict is DdnsReply's; the message is read apart, and stays empty when the reply's
    // status holds something other than text where a message would be.
    ReplyStatus status;
    const bool with_message = DecodeReplyStatus(reply.value, status).ok();
    outcome.kind = RecordCallOutcome::Kind::kAccountRefused;
    outcome.refusal = refusal(*code, with_message ? status.Status.Message : std::string());
  }
  return outcome;
}

}  // namespace vantrel
