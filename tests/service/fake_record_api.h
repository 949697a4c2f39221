// A stand-in for the DNSPod record API behind the HTTP exchange seam: it keeps records per domain,
// answers "Record.List", "Record.Ddns" and "Record.Modify" with JSON the way the provider does
// (tests/testing/record_table.h), applies successful updates, and records every request. Safe to
// use from several threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "provider/dnspod/dnspod.h"
#include "provider/http/http_exchange.h"
#include "support/error.h"
#include "support/form.h"
#include "tests/testing/record_api_json.h"
#include "tests/testing/record_table.h"

namespace vantrel::testing {

class FakeRecordApi : public HttpExchange {
 public:
  static constexpr char kBase[] = "https://api.test";
  // Error texts that must never reach the log.
  static constexpr char kExchangeError[] = "exchange failed: secret detail";

  using Record = ApiRecord;

  struct Request {
    std::string endpoint;  // "Record.List", "Record.Ddns" or "Record.Modify"
    Form form;
  };

  void AddRecord(const std::string& domain, Record record) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.Add(domain, std::move(record));
  }

  // Sets the value of every record named `name` in `domain`.
  void SetValue(const std::string& domain, const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.SetValue(domain, name, value);
  }

  // While set, "Record.List" for `domain` fails in the exchange.
  void FailLists(const std::string& domain, bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    toggle(failing_lists_, domain, fail);
  }

  // While set, an update ("Record.Ddns" or "Record.Modify") of `sub_domain` in `domain` answers
  // with a status code other than "1" and changes nothing.
  void RejectUpdates(const std::string& domain, const std::string& sub_domain, bool reject) {
    std::lock_guard<std::mutex> lock(mutex_);
    toggle(rejected_updates_, domain + "/" + sub_domain, reject);
  }

  // While `status_code` is not empty, every "Record.List" answers with that status code, the
  // way the provider refuses a login ("-1", "-8") or a call.
  void RefuseLists(std::string status_code) {
    std::lock_guard<std::mutex> lock(mutex_);
    list_refusal_ = std::move(status_code);
  }

  // While `status_code` is not empty, "Record.List" for `domain` answers with that status code
  // and `message`, the way the provider refuses one domain.
  void RefuseListsOf(const std::string& domain, std::string status_code, std::string message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_code.empty()) {
      domain_list_refusals_.erase(domain);
    } else {
      domain_list_refusals_[domain] = {std::move(status_code), std::move(message)};
    }
  }

  // While `status_code` is not empty, every update ("Record.Ddns" or "Record.Modify") answers
  // with that status code and changes nothing.
  void RefuseUpdates(std::string status_code) {
    std::lock_guard<std::mutex> lock(mutex_);
    update_refusal_ = std::move(status_code);
  }

  // Makes the next "Record.List" request, once it has arrived, wait until ReleaseList (at most
  // ten seconds) before it is answered.
  void HoldNextList() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_next_ = true;
  }

  // Waits until the held request has arrived (at most ten seconds); false when it did not.
  bool WaitForHeldList() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return holding_; });
  }

  void ReleaseList() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }

  std::vector<Request> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  std::vector<Request> TakeRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(requests_, {});
  }

  // The value of the first record named `name` of type `type` in `domain`.
  std::string Value(const std::string& domain, const std::string& name,
                    const std::string& type = "A") const {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_.Value(domain, name, type);
  }

  // The value of the record with id `id` in `domain`.
  std::string ValueOf(const std::string& domain, const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_.ValueOf(domain, id);
  }

  Result<std::string> PostForm(const std::string& url, const Form& form) override {
    return post(url, form);
  }
  Result<std::string> Post(const std::string& url, const RequestBody&) override {
    return {"", Error::Fail("unexpected POST to " + url)};
  }
  Result<std::string> Get(const std::string& url) override {
    return {"", Error::Fail("unexpected GET of " + url)};
  }

 private:
  static void toggle(std::set<std::string>& set, const std::string& key, bool on) {
    if (on) {
      set.insert(key);
    } else {
      set.erase(key);
    }
  }

  Result<std::string> post(const std::string& url, const Form& form) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::string base = std::string(kBase) + "/";
    if (url.rfind(base, 0) != 0) return {"", Error::Fail("unexpected url " + url)};
    const std::string endpoint = url.substr(base.size());
    requests_.push_back({endpoint, form});
    const std::string domain = FormField(form, "domain");
    if (endpoint == "Record.List") {
      if (hold_next_) {
        hold_next_ = false;
        holding_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !holding_; });
      }
      if (failing_lists_.count(domain)) return {"", Error::Fail(kExchangeError)};
      if (!list_refusal_.empty()) {
        return {StatusReplyJson(list_refusal_, "secret detail"), Error()};
      }
      if (const auto refusal = domain_list_refusals_.find(domain);
          refusal != domain_list_refusals_.end()) {
        return {StatusReplyJson(refusal->second.first, refusal->second.second), Error()};
      }
      return {table_.Answer(endpoint, form), Error()};
    }
    if (endpoint == "Record.Ddns" || endpoint == "Record.Modify") {
      if (!update_refusal_.empty()) {
        return {StatusReplyJson(update_refusal_, "secret detail"), Error()};
      }
      if (rejected_updates_.count(domain + "/" + FormField(form, "sub_domain"))) {
        return {StatusReplyJson("8", "secret detail"), Error()};
      }
      return {table_.Answer(endpoint, form), Error()};
    }
    return {"", Error::Fail("unknown endpoint " + endpoint)};
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  RecordTable table_;  // accepts any login
  std::set<std::string> failing_lists_;
  std::set<std::string> rejected_updates_;
  std::string list_refusal_;
  std::map<std::string, std::pair<std::string, std::string>>
      domain_list_refusals_;  // code, message
  std::string update_refusal_;
  std::vector<Request> requests_;
  bool hold_next_ = false;
  bool holding_ = false;  // a held request waits for ReleaseList
};

}  // namespace vantrel::testing
