#include "tests/testing/record_table.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vantrel::testing {
namespace {

// Whether `value` is an address of the kind a record of `type` holds, as inet_pton reads it.
bool isAddressOfType(const std::string& type, const std::string& value) {
  unsigned char address[16];
  if (type == "A") return ::inet_pton(AF_INET, value.c_str(), address) == 1;
  if (type == "AAAA") return ::inet_pton(AF_INET6, value.c_str(), address) == 1;
  return false;
}

// A count as the provider reads one: decimal digits alone.
bool readCount(const std::string& text, std::size_t& out) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = static_cast<std::size_t>(std::stoul(text));
  return true;
}

}  // namespace

void RecordTable::Add(const std::string& domain, ApiRecord record) {
  domains_[domain].push_back(std::move(record));
}

void RecordTable::SetValue(const std::string& domain, const std::string& name,
                           const std::string& value) {
  for (ApiRecord& record : domains_[domain]) {
    if (record.name == name) record.value = value;
  }
}

const ApiRecord* RecordTable::Find(const std::string& domain, const std::string& name,
                                   const std::string& type) const {
  const auto it = domains_.find(domain);
  if (it == domains_.end()) return nullptr;
  for (const ApiRecord& record : it->second) {
    if (record.name == name && record.type == type) return &record;
  }
  return nullptr;
}

std::string RecordTable::Value(const std::string& domain, const std::string& name,
                               const std::string& type) const {
  const auto it = domains_.find(domain);
  if (it == domains_.end()) return "";
  for (const ApiRecord& record : it->second) {
    if (record.name == name && record.type == type) return record.value;
  }
  return "";
}

std::string RecordTable::ValueOf(const std::string& domain, const std::string& id) const {
  const auto it = domains_.find(domain);
  if (it == domains_.end()) return "";
  for (const ApiRecord& record : it->second) {
    if (record.id == id) return record.value;
  }
  return "";
}

std::optional<std::string> RecordTable::Refusal(const Form& form) const {
  if (FormField(form, "format") != "json") {
    // The provider answers in XML unless asked for JSON.
    return "<?xml version=\"1.0\"?><dnspod><status><code>1</code></status></dnspod>";
  }
  if (!login_token_.empty() && FormField(form, "login_token") != login_token_) {
    return StatusReplyJson("-1", "Login failed");
  }
  return std::nullopt;
}

std::string RecordTable::Answer(const std::string& endpoint, const Form& form) {
  if (std::optional<std::string> refusal = Refusal(form)) return *refusal;
  if (endpoint == "Record.List") return listReply(form);
  return endpoint == "Record.Modify" ? modifyReply(form) : ddnsReply(form);
}

std::string RecordTable::listReply(const Form& form) const {
  const std::string domain = FormField(form, "domain");
  const auto it = domains_.find(domain);
  if (it == domains_.end()) return StatusReplyJson("6", "Domain not found");
  const std::vector<ApiRecord> listed = ListedRecords(it->second);
  std::size_t offset = 0;
  std::size_t length = page_size_;
  if (form.contains("offset") && !readCount(FormField(form, "offset"), offset)) {
    return StatusReplyJson("7", "记录开始的偏移无效");
  }
  if (form.contains("length")) {
    if (!readCount(FormField(form, "length"), length) || length == 0) {
      return StatusReplyJson("8", "共要获取的记录的数量无效");
    }
    length = std::min(length, page_size_);
  }
  if (offset >= listed.size()) return StatusReplyJson("10", "没有记录");
  const auto first = listed.begin() + static_cast<std::ptrdiff_t>(offset);
  const auto last = first + static_cast<std::ptrdiff_t>(std::min(length, listed.size() - offset));
  return RecordListPageJson(domain, {first, last}, listed.size());
}

std::string RecordTable::ddnsReply(const Form& form) {
  const auto it = domains_.find(FormField(form, "domain"));
  if (it == domains_.end()) return StatusReplyJson("6", "Domain not found");
  for (ApiRecord& record : it->second) {
    // Only A records take an address; the id of any other is as good as unknown.
    if (record.id != FormField(form, "record_id") || record.type != "A") continue;
    // The provider insists on the record's own name and line.
    if (record.name != FormField(form, "sub_domain")) {
      return StatusReplyJson("-12", "Sub domain invalid");
    }
    if (record.line != FormField(form, "record_line")) {
      return StatusReplyJson("-13", "Record line invalid");
    }
    const std::string value = FormField(form, "value");
    if (record.value != value) ++applied_changes_;
    record.value = value;
    return DdnsReplyJson(record);
  }
  return StatusReplyJson("8", "Record id invalid");
}

std::string RecordTable::modifyReply(const Form& form) {
  const auto it = domains_.find(FormField(form, "domain"));
  if (it == domains_.end()) return StatusReplyJson("6", "Domain not found");
  for (ApiRecord& record : it->second) {
    if (record.id != FormField(form, "record_id")) continue;
    // The call names the record's type; it may not change it.
    if (record.type != FormField(form, "record_type")) {
      return StatusReplyJson("27", "Record type invalid");
    }
    if (record.name != FormField(form, "sub_domain")) {
      return StatusReplyJson("22", "Sub domain invalid");
    }
    if (record.line != FormField(form, "record_line")) {
      return StatusReplyJson("26", "Record line invalid");
    }
    const std::string value = FormField(form, "value");
    if (!isAddressOfType(record.type, value)) {
      return StatusReplyJson("34", "记录值非法");
    }
    if (record.value != value) ++applied_changes_;
    record.value = value;
    if (const std::string ttl = FormField(form, "ttl"); !ttl.empty()) record.ttl = ttl;
    // What the call does not name falls back: the record is enabled, and has no weight.
    // A whole string, not a literal assigned: GCC 12's -Wrestrict misfires on that in Release.
    record.enabled = std::string(FormField(form, "status") == "disable" ? "0" : "1");
    record.weight = FormField(form, "weight");
    return ModifyReplyJson(record);
  }
  return StatusReplyJson("8", "Record id invalid");
}

}  // namespace vantrel::testing
