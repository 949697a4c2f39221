#include "tests/testing/record_api_json.h"

namespace vantrel::testing {
namespace {

constexpr char kCreatedAt[] = "2024-02-03 04:05:06";

std::string statusObject(std::string_view code, std::string_view message) {
  return R"({"code":)" + JsonString(code) + R"(,"message":)" + JsonString(message) +
         R"(,"created_at":")" + kCreatedAt + R"("})";
}

std::string recordObject(const ApiRecord& r) {
  return R"({"id":)" + JsonString(r.id) + R"(,"ttl":)" + JsonString(r.ttl) + R"(,"value":)" +
         JsonString(r.value) + R"(,"enabled":)" + JsonString(r.enabled) + R"(,"status":)" +
         (r.enabled == "0" ? R"("disable")" : R"("enable")") + R"(,"updated_on":")" + kCreatedAt +
         R"(","name":)" + JsonString(r.name) + R"(,"line":)" + JsonString(r.line) +
         R"(,"line_id":)" + JsonString(r.line_id) + R"(,"type":)" + JsonString(r.type) +
         R"(,"weight":)" + (r.weight.empty() ? std::string("null") : JsonString(r.weight)) +
         R"(,"monitor_status":"","remark":"","use_aqb":"no","mx":"0"})";
}

}  // namespace

std::string FormField(const Form& form, const std::string& key) {
  const auto it = form.find(key);
  return it == form.end() || it->second.empty() ? "" : it->second.front();
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string StatusReplyJson(std::string_view code, std::string_view message) {
  return R"({"status":)" + statusObject(code, message) + "}";
}

std::vector<ApiRecord> ListedRecords(const std::vector<ApiRecord>& records) {
  // The apex's NS records come first, as the provider lists them.
  std::vector<ApiRecord> listed = {
      {.id = "1001", .name = "@", .value = "f1g1ns1.dnspod.net.", .type = "NS"},
      {.id = "1002", .name = "@", .value = "f1g1ns2.dnspod.net.", .type = "NS"}};
  listed.insert(listed.end(), records.begin(), records.end());
  return listed;
}

std::string RecordListPageJson(const std::string& domain, const std::vector<ApiRecord>& page,
                               std::size_t total) {
  std::string listed;
  for (const ApiRecord& record : page) {
    // Appended in two steps: g++ 12 at -O3 warns (-Wrestrict) about "," + std::string.
    if (!listed.empty()) listed += ',';
    listed += recordObject(record);
  }
  const std::string count = std::to_string(total);
  return R"({"status":)" + statusObject("1", "Action completed successful") +
         R"(,"domain":{"id":"2317346","name":)" + JsonString(domain) + R"(,"punycode":)" +
         JsonString(domain) +
         R"(,"grade":"DP_Free","owner":"owner@example.org","ext_status":"","ttl":600,)"
         R"("min_ttl":600,"dnspod_ns":["f1g1ns1.dnspod.net","f1g1ns2.dnspod.net"],)"
         R"("status":"enable","can_handle_at_ns":true},"info":{"sub_domains":")" +
         count + R"(","record_total":")" + count + R"(","records_num":")" + count +
         R"("},"records":[)" + listed + "]}";
}

std::string RecordListJson(const std::string& domain, const std::vector<ApiRecord>& records) {
  const std::vector<ApiRecord> listed = ListedRecords(records);
  return RecordListPageJson(domain, listed, listed.size());
}

std::string DdnsReplyJson(const ApiRecord& record) {
  return R"({"status":)" + statusObject("1", "Action completed successful") +
         R"(,"record":{"id":)" + record.id + R"(,"name":)" + JsonString(record.name) +
         R"(,"value":)" + JsonString(record.value) + "}}";
}

std::string ModifyReplyJson(const ApiRecord& record) {
  // Unlike "Record.Ddns", the provider gives the id as text here, and the record's status.
  return R"({"status":)" + statusObject("1", "Action completed successful") +
         R"(,"record":{"id":)" + JsonString(record.id) + R"(,"name":)" + JsonString(record.name) +
         R"(,"value":)" + JsonString(record.value) + R"(,"status":"enable"}})";
}

}  // namespace vantrel::testing
