#include "service/ctl/beside_service.h"

#include <vector>

#include "service/schedule.h"
#include "service/service_presence.h"

namespace vantrel {

std::string BesideTheService(const std::string& service_directory, const Config& config,
                             bool dry_run) {
  const std::vector<std::string> kept = RecordsKeptByService(service_directory, config);
  if (kept.empty()) return {};
  std::string names;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) names += i + 1 == kept.size() ? " and " : ", ";
    names += kept[i];
  }
  const char* them = kept.size() == 1 ? "it" : "them";
  std::string line = "the vantrel service keeps " + names + " too";
  // Only a run that may have changed a record needs the service to look again.
  if (!dry_run && AskServiceToCheck(service_directory).ok()) {
    const auto period = std::chrono::duration_cast<std::chrono::seconds>(kRunPeriod);
    return line + " and was asked to check " + them + " at its next run (within " +
           std::to_string(period.count()) +
           " s): where it sees another address, it puts that one back\n";
  }
  return line + "; it checks " + them + " again at its next check ('recheck', hourly by default)\n";
}

}  // namespace vantrel
