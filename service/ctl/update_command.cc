#include "service/ctl/update_command.h"

#include <string>
#include <vector>

#include "config/check/config_check.h"
#include "service/ctl/beside_service.h"
#include "service/ctl/check_command.h"
#include "service/run_outcome.h"
#include "service/service_presence.h"
#include "support/printable.h"

namespace vantrel {

namespace {

using Report = RunOutcome::RecordReport;

std::string reportLine(const Report& report, const std::string& ip) {
  // The value as the API listed it: a line break or an escape sequence in it must not forge a
  // line of the output, nor of the journal that a timer's run writes it to.
  const std::string previous = PrintableText(report.previous, kMaxShownAddress);
  switch (report.result) {
    case Report::Result::kSet:
      return report.name + " set to " + ip + " (was " + previous + ")";
    case Report::Result::kHeld:
      return report.name + " already holds " + ip;
    case Report::Result::kWouldSet:
      return "would set " + report.name + " " + previous + " \u2192 " + ip;
    case Report::Result::kFailed:
      break;
  }
  return report.name + " failed: " + report.reason;
}

int runUpdateCommand(const CtlArguments& args, CtlIo& io) {
  const std::string path = args.Value("config", kDefaultConfigFile);
  // A file with errors is not run (the daemon would do nothing with most of them, or skip a
  // record meant to count): say why, as `check` does.
  const CheckReport check = CheckConfigFile(path);
  if (check.HasErrors()) {
    std::string findings;
    for (const CheckFinding& finding : check.findings) {
      if (finding.severity == CheckFinding::Severity::kError) {
        findings += FindingText(path, finding, io.colour) + "\n";
      }
    }
    io.err(findings);
    return kCtlProblems;
  }
  HttpClient client(BuiltInHttpSettings());
  Logger logger(StandardErrorSink, SystemTime);
  return RunUpdate(GetIniConfig(path), client, logger, BuiltInEndpoints(), args.Has("dry-run"), io,
                   kServiceDirectory);
}

}  // namespace

int RunUpdate(const Config& config, HttpExchange& exchange, Logger& logger,
              const Endpoints& endpoints, bool dry_run, CtlIo& io,
              const std::string& service_directory) {
  SharedRunState state;
  Updater updater(config, exchange, logger, endpoints, state, nullptr, dry_run);
  const RunOutcome outcome = updater.Run();
  std::vector<const RunOutcome*> parts{&outcome};
  for (const RunOutcome& other : outcome.other_types) parts.push_back(&other);
  std::string lines;
  bool all_hold = true;
  for (const RunOutcome* part : parts) {
    if (part->kind == RunOutcome::Kind::kLookupFailed) {
      if (part->type == RecordType::kAAAA) lines += "IPv6 ";
      lines += "address lookup failed: " + part->lookup_reason + "\n";
      all_hold = false;
      continue;
    }
    for (const Report& report : part->reports) {
      lines += reportLine(report, report.ip.empty() ? part->ip : report.ip) + "\n";
      if (!report.note.empty()) lines += report.note + "\n";
      if (report.result != Report::Result::kSet && report.result != Report::Result::kHeld) {
        all_hold = false;
      }
    }
    if (part->kind != RunOutcome::Kind::kRecordsTried) all_hold = false;
  }
  io.out(lines);
  if (!service_directory.empty()) io.err(BesideTheService(service_directory, config, dry_run));
  return all_hold ? kCtlFine : kCtlProblems;
}

CtlCommand UpdateCommand() {
  return CtlCommand{
      "update",
      "[-c FILE] [--dry-run]",
      "update every record once now, as the service does (for cron and timers)",
      "Runs one update as the service does: looks up the public address (IPv4 for A records,\n"
      "IPv6 for AAAA records), finds every configured record and changes those that hold\n"
      "another address, with the service's log lines on standard error. Then prints one line\n"
      "per record: what it holds now, or why it failed; and a second one where the record's\n"
      "name has several records of its type and the section chose none of them (line,\n"
      "line_id, record_id). Exit status 0 when every record holds its address, 1 otherwise.\n"
      "With --dry-run nothing is changed: it says what would be, and exits 1 when a record\n"
      "would change.\n",
      {
          ConfigFileOption(),
          {'n', "dry-run", "", "look and say what would change, changing nothing"},
      },
      runUpdateCommand,
  };
}

}  // namespace vantrel
