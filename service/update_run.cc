#include "service/update_run.h"

#include <optional>
#include <string_view>
#include <utility>

#include "provider/http/exchange_failure.h"
#include "support/local_time.h"
#include "support/printable.h"

namespace vantrel {

std::string LastPublicNetworkIp::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ip_;
}

void LastPublicNetworkIp::Set(std::string ip) {
  std::lock_guard<std::mutex> lock(mutex_);
  ip_ = std::move(ip);
}

std::string RecordName(const DomainConfig& record) {
  if (record.Prefix == "@") return record.Domain;
  return record.Prefix + "." + record.Domain;
}

// Long enough for API 3.0's codes ("FailedOperation.DomainOwnedByOtherUser").
constexpr std::size_t kMaxShownCode = 64;

std::string FailureReason(const Error& error, std::string_view api_name) {
  if (error.ok()) return {};
  switch (error.Kind()) {
    case ErrorKind::kRejected:
    case ErrorKind::kAccountRefused:
    case ErrorKind::kAccountHeld: {
      std::string reason = std::string(api_name) + " " + PrintableText(error.Code(), kMaxShownCode);
      const std::string message = PrintableText(error.Message(), kMaxDescribedText);
      if (!message.empty()) reason += " " + message;
      return reason;
    }
    case ErrorKind::kNoAnswer:
      return DescribeExchangeFailure(error);
    case ErrorKind::kNotFound:
    case ErrorKind::kFailed:
      break;
  }
  return PrintableText(error.Message(), kMaxDescribedText);
}

namespace {

// Tells context.progress (when there is one) that the run holds the record phase, until the
// object goes away.
class PhaseProgress {
 public:
  PhaseProgress(RunProgress* progress, std::size_t records) : progress_(progress) {
    if (progress_ != nullptr) progress_->RecordPhaseEntered(records);
  }
  ~PhaseProgress() {
    if (progress_ != nullptr) progress_->RecordPhaseLeft();
  }
  PhaseProgress(const PhaseProgress&) = delete;
  PhaseProgress& operator=(const PhaseProgress&) = delete;

 private:
  RunProgress* progress_;
};

RunOutcome unchanged(const UpdateRunContext& context, RunOutcome result) {
  context.logger->Log(FormatMessage(kUnchangedMessage, {result.ip}));
  result.kind = RunOutcome::Kind::kUnchanged;
  return result;
}

RunOutcome runOnce(const UpdateRunContext& context, RecordApi& records, const Config& config) {
  // Without this, months of log lines would keep the offset of the zone in force at start.
  RefreshTimeZone();
  RunOrder& order = *context.run_order;
  const RunOrder::Ticket ticket = order.Start();
  RunOutcome result;  // kLookupFailed until an address is known
  Result<std::string> lookup = context.lookup_public_ip();
  // Without an address there is nothing to decide; the next tick asks again.
  if (!lookup.error.ok()) {
    result.lookup_reason = FailureReason(lookup.error, "");
    return result;
  }
  std::string ip = std::move(lookup.value);
  order.Looked(ticket, ip);
  result.ip = ip;

  // One read under the lock; the network calls below run without it.
  if (ip == context.last_public_network_ip->Get()) return unchanged(context, std::move(result));

  const RunOrder::RecordPhase record_phase = order.EnterRecordPhase(ticket);
  // Turned away: a newer run waits for the record phase in this run's place, or a newer run saw
  // another address; either way a newer run does the work with a newer address.
  if (!record_phase.held() || order.Overtaken(ticket, ip)) {
    result.kind = RunOutcome::Kind::kOvertaken;
    return result;
  }
  const PhaseProgress phase_progress(context.progress, config.DomainList.size());
  // The run that held the phase before may have just brought every record to this address.
  if (ip == context.last_public_network_ip->Get()) return unchanged(context, std::move(result));
  // Cleared before the first overtaking check: a newer run that read the old address as
  // unchanged has then surely reported its lookup, and this run stops before any request.
  context.last_public_network_ip->Set(std::string());

  bool all_succeeded = true;
  // Once DNSPod has refused the account, every further call would be refused too, and each
  // counts towards its lock of the API login: the pause keeps them back, from this run's next
  // record on, and from whichever run it covers.
  RecordApiPause& pause = *context.record_api_pause;
  bool answered = false;
  // A run that started later saw another address and will bring every record to it; going on
  // would put this run's older address back. Asked before each record and again before each
  // change request, once the record's list has come.
  const auto still_newest = [&] { return !order.Overtaken(ticket, ip); };
  for (const DomainConfig& record : config.DomainList) {
    if (!still_newest()) {
      result.kind = RunOutcome::Kind::kOvertaken;
      return result;
    }
    RunOutcome::RecordReport report;
    report.name = RecordName(record);
    Error error;
    if (const std::optional<RecordApiPause::Closed> closed = pause.ClosedFor(ticket)) {
      error = closed->refusal;
      result.refusal = {closed->refusal.Code(), closed->refusal.Message(), closed->runs_left,
                        std::string(records.Name())};
      report.reason = FailureReason(error, records.Name()) + "; record calls paused";
    } else {
      const Result<FoundRecord> found = records.FindRecord(record.Domain, record.Prefix, "A");
      error = found.error;
      report.previous = found.value.value;
      report.result = RunOutcome::RecordReport::Result::kHeld;
      // Never a change when the record already holds the address: DNSPod counts that as abuse.
      if (error.ok() && found.value.value != ip) {
        if (!still_newest()) {
          result.kind = RunOutcome::Kind::kOvertaken;
          return result;
        }
        if (context.dry_run) {
          report.result = RunOutcome::RecordReport::Result::kWouldSet;
        } else {
          error = records.SetRecord(record.Domain, found.value, ip);
          report.result = RunOutcome::RecordReport::Result::kSet;
        }
      }
      if (error.IsAccountRefusal()) {
        result.refusal = {error.Code(), error.Message(), pause.Refused(ticket, error),
                          std::string(records.Name())};
      } else if (found.error.ok() || !found.error.IsNoAnswer()) {
        // The list came, or the API answered the call with a failure of its own.
        answered = true;
      }
      if (!error.ok()) report.reason = FailureReason(error, records.Name());
    }
    const bool succeeded = error.ok();
    if (!succeeded) report.result = RunOutcome::RecordReport::Result::kFailed;
    // The error's own text is never logged: one fixed line per record. A dry run logs nothing.
    const char* message = succeeded ? kRefreshedMessage : kFailedMessage;
    if (!context.dry_run) {
      context.logger->Log(FormatMessage(message, {ip, record.Prefix, record.Domain}));
    }
    result.reports.push_back(std::move(report));
    ++result.records;
    if (!succeeded) {
      all_succeeded = false;
      ++result.failed;
    }
  }

  // Remember the address only when every record holds it; otherwise the memory stays empty, so
  // the next run goes to the records again, even if the address returns to an earlier one. A
  // dry run changed nothing, so it has nothing to remember.
  if (all_succeeded && !context.dry_run) context.last_public_network_ip->Set(std::move(ip));
  if (answered && !result.refusal) pause.Answered(ticket);
  result.kind = RunOutcome::Kind::kRecordsTried;
  return result;
}

}  // namespace

RunOutcome UpdateDnspodDdnsRecord(const UpdateRunContext& context, RecordApi& records,
                                  const Config& config) {
  RunOutcome outcome = runOnce(context, records, config);
  if (context.progress != nullptr) context.progress->RunFinished();
  return outcome;
}

}  // namespace vantrel
