#include "service/update_run.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "provider/address/address_use.h"
#include "provider/address/ip_address.h"
#include "provider/http/exchange_failure.h"
#include "service/choice_note.h"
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

// Whether a record holding `value` already holds `ip`. An A record's value is compared as the
// text the API holds, an AAAA record's as an address: IPv6 has many spellings of one address.
bool holds(RecordType type, const std::string& value, const std::string& ip) {
  if (type == RecordType::kA) return value == ip;
  const std::optional<IpAddress> held = ParseIpAddress(value);
  const std::optional<IpAddress> wanted = ParseIpAddress(ip);
  return held && wanted && *held == *wanted;
}

// Whether a check of the records of `type` is due although the address is the remembered one.
bool checkDue(const UpdateRunContext& context, RecordType type) {
  return context.recheck != nullptr && context.recheck->Due(type);
}

// The address `record` is to hold when its type's address is `ip`: `ip` itself, or for a
// record with ipv6_host its host's address on the network of `ip`.
std::string recordAddress(const DomainConfig& record, const std::string& ip) {
  if (!record.Ipv6Host) return ip;
  const std::optional<IpAddress> address = ParseIpAddress(ip);
  if (!address) return ip;  // never: the lookups answer canonical text
  return FormatIpAddress(HostAddress(*address, *record.Ipv6Host));
}

// One record type's part of a run.
struct TypeRun {
  RecordType type;
  LastPublicNetworkIp* memory;
  RunOutcome result;
  // Looked up and not unchanged: its records need the record phase.
  bool pending = false;
};

// What the record phase of one run shares across its record types.
struct PhaseState {
  RunOrder::Ticket ticket;
  bool answered = false;  // the record API answered a call of this run
};

// Why a lookup of `type`'s address failed. An IPv4 reason is shown whole up to
// kMaxLookupReason: an interface's reason names its addresses and then what to do, and would
// lose the end at FailureReason's cut. IPv6 reasons keep that cut, as they always had.
std::string lookupReason(const Error& error, RecordType type) {
  constexpr std::size_t kMaxLookupReason = 320;
  if (type == RecordType::kA && error.Kind() == ErrorKind::kFailed) {
    return PrintableText(error.Message(), kMaxLookupReason);
  }
  return FailureReason(error, "");
}

// The records of one type, with `run.result.ip`, inside the held record phase (steps 4 and 5).
void tryRecords(const UpdateRunContext& context, RecordApi& records, const Config& config,
                TypeRun& run, PhaseState& phase) {
  RunOutcome& result = run.result;
  const std::string& ip = result.ip;
  RunOrder& order = *context.run_order;
  const RunOrder::Ticket ticket = phase.ticket;
  // The run that held the phase before may have just brought every record to this address, or
  // checked them.
  const bool check = ip == run.memory->Get();
  if (check && !checkDue(context, run.type)) {
    result = unchanged(context, std::move(result));
    return;
  }
  // Cleared before the first overtaking check: a newer run that read the old address as
  // unchanged has then surely reported its lookup, and this run stops before any request.
  run.memory->Set(std::string());

  bool all_succeeded = true;
  bool logged = false;
  // Once DNSPod has refused the account, every further call would be refused too, and each
  // counts towards its lock of the API login: the pause keeps them back, from this run's next
  // record on, and from whichever run it covers.
  RecordApiPause& pause = *context.record_api_pause;
  // A run that started later saw another address and will bring every record to it; going on
  // would put this run's older address back. Asked before each record and again before each
  // change request, once the record's list has come.
  const auto still_newest = [&] { return !order.Overtaken(ticket, ip, run.type); };
  for (const DomainConfig& record : config.DomainList) {
    if (record.Type != run.type) continue;
    if (!still_newest()) {
      result.kind = RunOutcome::Kind::kOvertaken;
      return;
    }
    RunOutcome::RecordReport report;
    report.name = RecordName(record);
    report.ip = recordAddress(record, ip);
    const std::string& record_ip = report.ip;
    Error error;
    if (const std::optional<RecordApiPause::Closed> closed = pause.ClosedFor(ticket)) {
      error = closed->refusal;
      result.refusal = {closed->refusal.Code(), closed->refusal.Message(), closed->runs_left,
                        std::string(records.Name())};
      report.reason = FailureReason(error, records.Name()) + "; record calls paused";
    } else {
      const Result<FoundRecord> found =
          records.FindRecord(record.Domain, record.Prefix, RecordTypeName(run.type),
                             RecordChoice{record.Line, record.LineId, record.RecordId});
      error = found.error;
      report.previous = found.value.value;
      report.result = RunOutcome::RecordReport::Result::kHeld;
      // Never a change when the record already holds the address: DNSPod counts that as abuse.
      if (error.ok() && !holds(run.type, found.value.value, record_ip)) {
        if (!still_newest()) {
          result.kind = RunOutcome::Kind::kOvertaken;
          return;
        }
        if (context.dry_run) {
          report.result = RunOutcome::RecordReport::Result::kWouldSet;
        } else {
          error = records.SetRecord(record.Domain, found.value, record_ip);
          report.result = RunOutcome::RecordReport::Result::kSet;
        }
      }
      if (error.IsAccountRefusal()) {
        result.refusal = {error.Code(), error.Message(), pause.Refused(ticket, error),
                          std::string(records.Name())};
      } else if (found.error.ok() || !found.error.IsNoAnswer()) {
        // The list came, or the API answered the call with a failure of its own.
        phase.answered = true;
      }
      if (!error.ok()) report.reason = FailureReason(error, records.Name());
      if (found.error.ok()) {
        report.note =
            ChoiceNote(record, found.value,
                       error.ok() ? report.result : RunOutcome::RecordReport::Result::kFailed);
      }
    }
    const bool succeeded = error.ok();
    if (!succeeded) report.result = RunOutcome::RecordReport::Result::kFailed;
    // The error's own text is never logged: one fixed line per record. A dry run logs nothing,
    // a check nothing for a record that was already right.
    const char* message = succeeded ? kRefreshedMessage : kFailedMessage;
    const bool in_place = check && report.result == RunOutcome::RecordReport::Result::kHeld;
    if (!context.dry_run && !in_place) {
      context.logger->Log(FormatMessage(message, {record_ip, record.Prefix, record.Domain}));
      logged = true;
    }
    result.reports.push_back(std::move(report));
    ++result.records;
    if (!succeeded) {
      all_succeeded = false;
      ++result.failed;
    }
    if (context.progress != nullptr) context.progress->RecordDone();
  }

  // Remember the address only when every record holds it; otherwise the memory stays empty, so
  // the next run goes to the records again, even if the address returns to an earlier one. A
  // dry run changed nothing, so it has nothing to remember.
  result.kind = RunOutcome::Kind::kRecordsTried;
  if (all_succeeded && !context.dry_run) {
    run.memory->Set(ip);
    if (context.recheck != nullptr) context.recheck->Confirmed(run.type);
    // A check that found every record in place says so as an unchanged run does.
    if (check && !logged) result = unchanged(context, std::move(result));
  }
}

// The record types of a run, A first: A when there are A records or no AAAA records (a
// configuration without records still looks up its address), AAAA when there are AAAA records.
std::vector<TypeRun> typeRuns(const UpdateRunContext& context, const Config& config) {
  std::vector<TypeRun> runs;
  const bool with_aaaa = config.HasRecords(RecordType::kAAAA);
  if (!with_aaaa || config.HasRecords(RecordType::kA)) {
    runs.push_back({RecordType::kA, context.last_public_network_ip, RunOutcome{}});
  }
  if (with_aaaa) {
    RunOutcome result;
    result.type = RecordType::kAAAA;
    runs.push_back({RecordType::kAAAA, context.last_public_network_ipv6, std::move(result)});
  }
  return runs;
}

// The outcomes of `runs` as one: the first type's, holding the others.
RunOutcome joined(std::vector<TypeRun> runs) {
  RunOutcome outcome = std::move(runs.front().result);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    outcome.other_types.push_back(std::move(runs[i].result));
  }
  return outcome;
}

// `turned_away` is set when the run needed the record phase and did none of its work there.
RunOutcome runOnce(const UpdateRunContext& context, RecordApi& records, const Config& config,
                   bool& turned_away) {
  // Without this, months of log lines would keep the offset of the zone in force at start.
  RefreshTimeZone();
  RunOrder& order = *context.run_order;
  const RunOrder::Ticket ticket = order.Start();
  std::vector<TypeRun> runs = typeRuns(context, config);
  for (TypeRun& run : runs) {
    RunOutcome& result = run.result;  // kLookupFailed until an address is known
    const auto& lookup_ip =
        run.type == RecordType::kA ? context.lookup_public_ip : context.lookup_public_ipv6;
    Result<std::string> lookup = lookup_ip();
    // Without an address there is nothing to decide; the next tick asks again.
    if (!lookup.error.ok()) {
      result.lookup_reason = lookupReason(lookup.error, run.type);
      continue;
    }
    order.Looked(ticket, lookup.value, run.type);
    result.ip = std::move(lookup.value);
    // One read under the lock; the network calls below run without it.
    if (result.ip == run.memory->Get() && !checkDue(context, run.type)) {
      result = unchanged(context, std::move(result));
    } else {
      run.pending = true;
    }
  }

  const auto pending = [](const TypeRun& run) { return run.pending; };
  if (std::none_of(runs.begin(), runs.end(), pending)) return joined(std::move(runs));

  const RunOrder::RecordPhase record_phase = order.EnterRecordPhase(ticket);
  std::size_t phase_records = 0;
  for (TypeRun& run : runs) {
    if (!run.pending) continue;
    // Turned away: a newer run waits for the record phase in this run's place, or a newer run
    // saw another address; either way a newer run does the work with a newer address.
    if (!record_phase.held() || order.Overtaken(ticket, run.result.ip, run.type)) {
      run.result.kind = RunOutcome::Kind::kOvertaken;
      run.pending = false;
      continue;
    }
    phase_records += static_cast<std::size_t>(
        std::count_if(config.DomainList.begin(), config.DomainList.end(),
                      [&](const DomainConfig& record) { return record.Type == run.type; }));
  }
  if (std::none_of(runs.begin(), runs.end(), pending)) {
    turned_away = true;
    return joined(std::move(runs));
  }

  PhaseState phase{ticket};
  bool refused = false;
  bool tried = false;
  {
    const PhaseProgress phase_progress(context.progress, phase_records);
    for (TypeRun& run : runs) {
      if (!run.pending) continue;
      tryRecords(context, records, config, run, phase);
      refused = refused || run.result.refusal.has_value();
      tried = tried || run.result.kind == RunOutcome::Kind::kRecordsTried;
    }
  }
  if (tried && phase.answered && !refused) context.record_api_pause->Answered(ticket);
  return joined(std::move(runs));
}

}  // namespace

RunOutcome UpdateDnspodDdnsRecord(const UpdateRunContext& context, RecordApi& records,
                                  const Config& config) {
  bool turned_away = false;
  RunOutcome outcome = runOnce(context, records, config, turned_away);
  // A run turned away from the record phase leaves its work to another: no progress of its own.
  if (context.progress != nullptr && !turned_away) context.progress->RunFinished();
  return outcome;
}

}  // namespace vantrel
