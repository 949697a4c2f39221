// Where the default configuration file is looked for: beside the executable.
#pragma once

#include <optional>
#include <string>

namespace vantrel {

// `file` placed in the directory of the running executable (resolved through /proc/self/exe).
// When that path cannot be found, `file` itself is returned (relative to the working directory).
std::string RelativeFile(const std::string& file);

// The same rule with the executable's path given, or absent.
std::string RelativeFileTo(const std::optional<std::string>& executable_path,
                           const std::string& file);

}  // namespace vantrel
