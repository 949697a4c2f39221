// Who made this program and how to reach them: shown in the start-up banner and sent in the
// HTTP User-Agent. The project has no public site yet, so these are reserved placeholders.
#pragma once

#include "build_config.h"

namespace vantrel {

inline constexpr char kProgramName[] = "vantrel";
inline constexpr char kWebsite[] = "https://vantrel.example.org";
inline constexpr char kContactNumber[] = "0000000000";
inline constexpr char kContactEmail[] = "vantrel@example.org";

}  // namespace vantrel
