// What `vantrelctl update` says when the vantrel service runs beside it with some of the same
// records (service/service_presence.h), and the check it asks the service for.
#pragma once

#include <string>

#include "config/config.h"

namespace vantrel {

// The line for standard error, or nothing when no service in `service_directory` keeps any
// record of `config`. Unless `dry_run`, asks that service to check its records at its next run
// first, and says whether it could:
//   "the vantrel service keeps home.example.com too and was asked to check it at its next run
//    (within 30 s): where it sees another address, it puts that one back"
//   "the vantrel service keeps home.example.com too; it checks it again at
//    its next check ('recheck', hourly by default)"
// (the second when it could not be asked, or for a dry run, which changed nothing).
std::string BesideTheService(const std::string& service_directory, const Config& config,
                             bool dry_run);

}  // namespace vantrel
