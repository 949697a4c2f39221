// Figures of the running process, read from /proc.
#pragma once

#include <optional>
#include <string_view>

namespace vantrel::bench {

// The number in the field `name` of /proc/self/status ("VmRSS", "VmHWM", "RssAnon": KiB;
// "Threads": a count), or nothing when it cannot be read.
std::optional<long long> ProcStatusNumber(std::string_view name);

// Open file descriptors of this process (entries of /proc/self/fd), or nothing when unreadable.
std::optional<long long> OpenFileDescriptors();

}  // namespace vantrel::bench
