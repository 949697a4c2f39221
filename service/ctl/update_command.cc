#include "service/ctl/update_command.h"

#include <string>

#include "config/check/config_check.h"
#include "service/ctl/check_command.h"

namespace vantrel {

namespace {

using Report = RunOutcome::RecordReport;

std::string reportLine(const Report& report, const std::string& ip) {
  switch (report.result) {
    case Report::Result::kSet:
      return report.name + " set to " + ip + " (was " + report.previous + ")";
    case Report::Result::kHeld:
      return report.name + " already holds " + ip;
    case Report::Result::kWouldSet:
      return "would set " + report.name + " " + report.previous + " \u2192 " + ip;
    case Report::Result::kFailed:
      break;
  }
  return report.name + " failed: " + report.reason;
}

int runUpdateCommand(const CtlArguments& args, CtlIo& io) {
  const std::string path = args.Value("config", kDefaultConfigFile);
  // The daemon would do nothing with a file that has errors: say why, as `check` does.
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
  return RunUpdate(GetIniConfig(path), client, logger, BuiltInEndpoints(), args.Has("dry-run"), io);
}

}  // namespace

int RunUpdate(const Config& config, HttpExchange& exchange, Logger& logger,
              const Endpoints& endpoints, bool dry_run, CtlIo& io) {
  SharedRunState state;
  Updater updater(config, exchange, logger, endpoints, state, nullptr, dry_run);
  const RunOutcome outcome = updater.Run();
  if (outcome.kind == RunOutcome::Kind::kLookupFailed) {
    io.out("address lookup failed: " + outcome.lookup_reason + "\n");
    return kCtlProblems;
  }
  std::string lines;
  bool all_hold = true;
  for (const Report& report : outcome.reports) {
    lines += reportLine(report, outcome.ip) + "\n";
    if (report.result != Report::Result::kSet && report.result != Report::Result::kHeld) {
      all_hold = false;
    }
  }
  io.out(lines);
  return all_hold && outcome.kind == RunOutcome::Kind::kRecordsTried ? kCtlFine : kCtlProblems;
}

CtlCommand UpdateCommand() {
  return CtlCommand{
      "update",
      "[-c FILE] [--dry-run]",
      "update every record once now, as the service does (for cron and timers)",
      "Runs one update as the service does: looks up the public address, finds every\n"
      "configured record and changes those that hold another address, with the service's log\n"
      "lines on standard error. Then prints one line per record: what it holds now, or why it\n"
      "failed. Exit status 0 when every record holds the address, 1 otherwise.\n"
      "With --dry-run nothing is changed: it says what would be, and exits 1 when a record\n"
      "would change.\n",
      {
          {'c', "config", "FILE",
           std::string("the configuration file (default ") + kDefaultConfigFile + ")"},
          {'n', "dry-run", "", "look and say what would change, changing nothing"},
      },
      runUpdateCommand,
  };
}

}  // namespace vantrel
