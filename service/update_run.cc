#include "service/update_run.h"

#include <utility>

namespace vantrel {

std::string LastPublicIp::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ip_;
}

void LastPublicIp::Set(std::string ip) {
  std::lock_guard<std::mutex> lock(mutex_);
  ip_ = std::move(ip);
}

void RunUpdate(const UpdateRunContext& context, DNSPod& dnspod, const Config& config) {
  auto [ip, lookup_error] = context.lookup_public_ip();
  // Without an address there is nothing to decide; the next tick asks again.
  if (!lookup_error.ok()) return;

  // One read under the lock; the network calls below run without it.
  if (ip == context.last_public_ip->Get()) {
    context.logger->Log(FormatMessage(kUnchangedMessage, {ip}));
    return;
  }

  bool all_succeeded = true;
  // Once the API has refused the login, every further call of this run would be refused too,
  // and each counts towards the provider's ban on failed logins.
  bool login_refused = false;
  for (const DomainConfig& record : config.DomainList) {
    bool succeeded = false;
    if (!login_refused) {
      const RecordCallOutcome outcome = dnspod.UpdateRecord(record.Domain, record.Prefix, ip);
      succeeded = outcome.error.ok();
      login_refused = outcome.login_refused;
    }
    // The error's own text is never shown: one fixed line per record.
    const char* message = succeeded ? kRefreshedMessage : kFailedMessage;
    context.logger->Log(FormatMessage(message, {ip, record.Prefix, record.Domain}));
    if (!succeeded) all_succeeded = false;
  }

  // Remember the address only when every record holds it. Otherwise forget any earlier one, so
  // the next run goes to the records again, even if the address returns to what was remembered.
  context.last_public_ip->Set(all_succeeded ? std::move(ip) : std::string());
}

}  // namespace vantrel
