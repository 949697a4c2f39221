// The banner that the program prints at start.
#pragma once

#include <string>

namespace vantrel {

// The five banner lines printed at start, each ending in a newline.
std::string BannerText();

// Writes the banner straight to standard output (no buffering).
void Welcome();

}  // namespace vantrel
