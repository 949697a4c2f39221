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

bool IsLoginRefusal(std::string_view status_code) {
  return status_code == "-1" || status_code == "-8";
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
    return {Error::Fail(list->Status.Message), IsLoginRefusal(list->Status.Code)};
  }
  RecordList.Store(domain, std::move(list));
  return {};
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
  if (found == nullptr || found->Id.empty()) return {Error::Fail("record not found")};
  if (found->Value == value) return {};

  Form form = publicRequest();
  form["domain"] = {domain};
  form["record_id"] = {found->Id};
  form["sub_domain"] = {subDomain};
  form["record_line"] = {found->Line};
  form["value"] = {value};
  Result<std::string> reply = post_(api_base_ + "/Record.Ddns", form);
  if (!reply.error.ok()) return {reply.error};
  DdnsReply ddns;
  if (Error e = DecodeDdnsReply(reply.value, ddns); !e.ok()) return {e};
  if (ddns.Status.Code != "1") return {Error::Fail("update record error")};
  return {};
}

}  // namespace vantrel
