#include "provider/dnspod.h"

#include <utility>

#include "build_config.h"

namespace vantrel {

const std::string& RecordApiBase() {
  static const std::string base = build::kRecordApiBase;
  return base;
}

void RecordCache::Store(const std::string& domain, std::shared_ptr<const RecordList> list) {
  std::shared_ptr<const RecordList> replaced;  // released outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<const RecordList>& entry = entries_[domain];
  replaced = std::exchange(entry, std::move(list));
}

std::shared_ptr<const RecordList> RecordCache::Load(const std::string& domain) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(domain);
  if (found == entries_.end()) return nullptr;
  return found->second;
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

RecordCallOutcome DNSPod::FetchRecordList(const std::string& domain) {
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
  RecordList.Store(domain, std::move(list));
  return {.error = {}, .kind = RecordCallOutcome::Kind::kAnswered};
}

Error DNSPod::SetDdnsRecord(const std::string& domain, const std::string& subDomain,
                            const std::string& value) {
  return UpdateRecord(domain, subDomain, value).error;
}

RecordCallOutcome DNSPod::UpdateRecord(const std::string& domain, const std::string& subDomain,
                                       const std::string& value) {
  if (RecordCallOutcome listed = FetchRecordList(domain); !listed.error.ok()) return listed;
  // The list just stored, or one that a concurrent call for this domain stored since: either
  // is a whole successful reply, and this snapshot stays as it is while we read it.
  const std::shared_ptr<const vantrel::RecordList> list = RecordList.Load(domain);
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
