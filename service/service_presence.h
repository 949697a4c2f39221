// How a running vantrel service makes itself known to `vantrelctl update` on the same host, and
// how that command asks it to check its records at once. Both go through the service's runtime
// directory: the packaged unit has systemd make it (RuntimeDirectory=vantrel, kServiceDirectory)
// when the service starts and remove it when the service stops, and names it to the service in
// RUNTIME_DIRECTORY. The service writes there which records it keeps (no secret: their types
// and names); a command run as root reads that file and may leave the request file there, which
// the service's next run takes away (service/record_recheck.h). Outside the unit there is no
// such directory, and nothing of this happens.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "support/error.h"

namespace vantrel {

// Where the packaged unit's service keeps its runtime files.
inline constexpr char kServiceDirectory[] = "/run/vantrel";

// Writes the records of `config` into the file of `directory` that names them ("A
// home.example.com", one a line), replacing it whole.
Error AnnounceServiceRecords(const std::string& directory, const Config& config);

// The records of `config` that the service of `directory` announced it keeps too, named as
// RecordName names them (service/update_run.h), an AAAA record with " (AAAA)" after its name;
// empty when it keeps none of them, or no service announced any there.
std::vector<std::string> RecordsKeptByService(const std::string& directory, const Config& config);

// The file whose appearance in `directory` asks the service for a check at its next run.
std::string CheckRequestFile(const std::string& directory);

// Leaves that file in `directory`.
Error AskServiceToCheck(const std::string& directory);

}  // namespace vantrel
