// The record API's own logic, shared by its stand-ins: records kept per domain, and the answer
// to a "Record.List", "Record.Ddns" or "Record.Modify" form post (the provider's checks of the
// call, updates applied) as the provider's reply body. The stand-ins add the transport, their
// faults and their locking around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/form.h"
#include "tests/testing/record_api_json.h"

namespace vantrel::testing {

class RecordTable {
 public:
  // Accepts only `login_token`; an empty one accepts any login.
  explicit RecordTable(std::string login_token = "") : login_token_(std::move(login_token)) {}

  void Add(const std::string& domain, ApiRecord record);
  // The most records one "Record.List" reply lists: 3000 as dnsapi.cn gives them, 500 as
  // api.dnspod.com does.
  void SetPageSize(std::size_t records) { page_size_ = records; }
  // The record of that name and type, as stored; null when there is none.
  const ApiRecord* Find(const std::string& domain, const std::string& name,
                        const std::string& type = "A") const;
  // Sets the value of every record named `name` in `domain`.
  void SetValue(const std::string& domain, const std::string& name, const std::string& value);
  // The value of the first record of that name and type; empty when there is none.
  std::string Value(const std::string& domain, const std::string& name,
                    const std::string& type = "A") const;
  // The value of the record with id `id`; empty when there is none.
  std::string ValueOf(const std::string& domain, const std::string& id) const;

  // The reply to a call that the provider refuses before looking at records: XML when the form
  // does not ask for JSON, "Login failed" for another login. Empty for a call it takes.
  std::optional<std::string> Refusal(const Form& form) const;

  // The reply body to a post of `form` to `endpoint` ("Record.List", "Record.Ddns" or
  // "Record.Modify"; any other is answered like "Record.Ddns"): the refusal, if any, else the
  // list of the domain's records or the update applied. A list gives one page of the domain's
  // records, from "offset" (0 when not sent) for "length" records (the page size when not
  // sent, and never more), with "record_total" in "info"; an offset or length that is not a
  // number fails with "7" or "8", a page past the last record with "10". Each update gets the
  // provider's failing status for an unknown domain or record id, or a record's name or line
  // other than its own; "Record.Ddns" takes records of type "A" alone, "Record.Modify" one
  // whose record_type is the record's own and a value that is an address of that type (IPv4
  // for "A", IPv6 for "AAAA"), and sets its ttl too when one is given, its status to the one
  // given or else "enable", and its weight to the one given or else none.
  std::string Answer(const std::string& endpoint, const Form& form);

  // How many "Record.Ddns" and "Record.Modify" calls changed a stored value so far.
  std::uint64_t applied_changes() const { return applied_changes_; }

 private:
  std::string listReply(const Form& form) const;
  std::string ddnsReply(const Form& form);
  std::string modifyReply(const Form& form);

  std::string login_token_;
  std::size_t page_size_ = 3000;
  std::map<std::string, std::vector<ApiRecord>> domains_;
  std::uint64_t applied_changes_ = 0;
};

}  // namespace vantrel::testing
