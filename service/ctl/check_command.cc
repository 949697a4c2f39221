#include "service/ctl/check_command.h"

#include <string>

#include "config/check/config_check.h"

namespace vantrel {

namespace {

int runCheck(const CtlArguments& args, CtlIo& io) {
  // The file as the messages name it, and where it is read: a relative one below -C's folder.
  const std::string path = args.Value("config", kDefaultConfigFile);
  const std::string directory = args.Value("directory", "");
  const std::string read_path =
      directory.empty() || path.starts_with('/') ? path : directory + "/" + path;
  const bool quiet = args.Has("quiet");
  const CheckReport report = CheckConfigFile(read_path);
  std::string findings;
  for (const CheckFinding& finding : report.findings) {
    if (quiet && finding.severity != CheckFinding::Severity::kError) continue;
    findings += FindingText(path, finding, io.colour) + "\n";
  }
  if (!findings.empty()) io.err(findings);
  if (report.HasErrors()) return kCtlProblems;
  if (!quiet) io.out(RecordsText(path, report.records) + "\n");
  return kCtlFine;
}

}  // namespace

CtlOption ConfigFileOption() {
  return {'c', "config", "FILE",
          std::string("the configuration file (default ") + kDefaultConfigFile + ")"};
}

CtlCommand CheckCommand() {
  return CtlCommand{
      "check",
      "[-c FILE] [-C DIR] [--quiet]",
      "check the configuration file without touching the network",
      "Reads vantrel's configuration file with vantrel's own reader and rules and reports, with\n"
      "the line, what keeps the service from working (errors) and what is ignored or looks\n"
      "wrong (warnings). Without errors it prints the records that count.\n",
      {
          ConfigFileOption(),
          {'C', "directory", "DIR", "read a relative FILE in DIR, naming it FILE"},
          {'q', "quiet", "", "print errors only"},
      },
      runCheck,
  };
}

}  // namespace vantrel
