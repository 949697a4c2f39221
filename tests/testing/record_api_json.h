// What every stand-in of the record API shares: a form field read the way the provider reads
// it, texts written as JSON strings, and the provider's reply bodies built from a record table,
// so that the reply shape is written once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/form.h"

namespace vantrel::testing {

// The first value of `key` in `form`; empty when the key is missing or has no value.
std::string FormField(const Form& form, const std::string& key);

// `text` as a JSON string literal: quotes and backslashes escaped, control bytes as \u00XX,
// everything else (UTF-8 included) as it is.
std::string JsonString(std::string_view text);

// One record as the API lists it.
struct ApiRecord {
  std::string id;
  std::string name;
  std::string value;
  std::string type = "A";
  std::string line = "默认";
  std::string line_id = "0";  // the line's id, as listed beside its name ("10=0")
  std::string ttl = "600";
  std::string enabled = "1";  // "0": disabled
  std::string weight{};       // empty: none ("weight":null)
};

// A reply holding only a status object: {"status":{"code":..,"message":..,"created_at":..}}.
std::string StatusReplyJson(std::string_view code, std::string_view message);

// The records the provider lists for a domain holding `records`: the apex's two NS records
// first, then `records`.
std::vector<ApiRecord> ListedRecords(const std::vector<ApiRecord>& records);

// A successful "Record.List" reply for `domain` listing `page` of the domain's `total` records,
// shaped like the provider's: the status, the domain and info sections ("record_total"), then
// the page's records.
std::string RecordListPageJson(const std::string& domain, const std::vector<ApiRecord>& page,
                               std::size_t total);
// The whole list on one page: ListedRecords(records), all of them.
std::string RecordListJson(const std::string& domain, const std::vector<ApiRecord>& records);

// A successful "Record.Ddns" reply for `record`, after its value has been set.
std::string DdnsReplyJson(const ApiRecord& record);
// A successful "Record.Modify" reply for `record`, after its value has been set.
std::string ModifyReplyJson(const ApiRecord& record);

}  // namespace vantrel::testing
