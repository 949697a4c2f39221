// The access rights of the configuration file and of its folder: the file holds the token, so
// neither should be open to anyone but the owner.
#pragma once

#include <string>
#include <vector>

#include "config/check/config_check.h"

namespace vantrel {

// Adds a warning to `findings` for the file at `path` and for its folder (the one `path`
// names, "." when it names none) where others than the owner have any access. Says nothing of
// a file or folder it cannot stat.
void CheckAccess(const std::string& path, std::vector<CheckFinding>& findings);

}  // namespace vantrel
