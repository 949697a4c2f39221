#include "service/update_run.h"

#include <optional>
#include <utility>

namespace vantrel {

std::string LastPublicNetworkIp::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ip_;
}

void LastPublicNetworkIp::Set(std::string ip) {
  std::lock_guard<std::mutex> lock(mutex_);
  ip_ = std::move(ip);
}

RunOutcome UpdateDnspodDdnsRecord(const UpdateRunContext& context, DNSPod& dnspod,
                                  const Config& config) {
  RunOrder& order = *context.run_order;
  const RunOrder::Ticket ticket = order.Start();
  RunOutcome result;  // kLookupFailed until an address is known
  auto [ip, lookup_error] = context.lookup_public_ip();
  // Without an address there is nothing to decide; the next tick asks again.
  if (!lookup_error.ok()) return result;
  order.Looked(ticket, ip);
  result.ip = ip;

  // One read under the lock; the network calls below run without it.
  if (ip == context.last_public_network_ip->Get()) {
    context.logger->Log(FormatMessage(kUnchangedMessage, {ip}));
    result.kind = RunOutcome::Kind::kUnchanged;
    return result;
  }

  const std::unique_lock<std::mutex> record_phase = order.EnterRecordPhase();
  // Cleared before the first overtaking check: a newer run that read the old address as
  // unchanged has then surely reported its lookup, and this run stops before any request.
  context.last_public_network_ip->Set(std::string());

  bool all_succeeded = true;
  // Once DNSPod has refused the account, every further call would be refused too, and each
  // counts towards its lock of the API login: the pause keeps them back, from this run's next
  // record on, and from whichever run it covers.
  RecordApiPause& pause = *context.record_api_pause;
  bool answered = false;
  for (const DomainConfig& record : config.DomainList) {
    // A run that started later saw another address and will bring every record to it; going
    // on would put this run's older address back.
    if (order.Overtaken(ticket, ip)) {
      result.kind = RunOutcome::Kind::kOvertaken;
      return result;
    }
    bool succeeded = false;
    if (const std::optional<RecordApiPause::Closed> closed = pause.ClosedFor(ticket)) {
      result.refusal = {closed->refusal.code, closed->refusal.message, closed->runs_left};
    } else {
      const RecordCallOutcome outcome = dnspod.UpdateRecord(record.Domain, record.Prefix, ip);
      succeeded = outcome.error.ok();
      if (outcome.kind == RecordCallOutcome::Kind::kAccountRefused) {
        result.refusal = {outcome.refusal.code, outcome.refusal.message,
                          pause.Refused(ticket, outcome.refusal)};
      } else if (outcome.kind == RecordCallOutcome::Kind::kAnswered) {
        answered = true;
      }
    }
    // The error's own text is never shown: one fixed line per record.
    const char* message = succeeded ? kRefreshedMessage : kFailedMessage;
    context.logger->Log(FormatMessage(message, {ip, record.Prefix, record.Domain}));
    ++result.records;
    if (!succeeded) {
      all_succeeded = false;
      ++result.failed;
    }
  }

  // Remember the address only when every record holds it; otherwise the memory stays empty, so
  // the next run goes to the records again, even if the address returns to an earlier one.
  if (all_succeeded) context.last_public_network_ip->Set(std::move(ip));
  if (answered && !result.refusal) pause.Answered(ticket);
  result.kind = RunOutcome::Kind::kRecordsTried;
  return result;
}

}  // namespace vantrel
