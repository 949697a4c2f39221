// The local time of day, with the system's time zone read again on request. glibc reads the zone
// (TZ, or /etc/localtime) once and localtime_r never looks again, so a long-running process
// would keep the offset in force at its start; tzset() reads it again. glibc guards both with a
// lock of its own that sanitizers cannot see, so every use goes through one lock here as well.
#pragma once

#include <ctime>

namespace vantrel {

// The broken-down local time of `t`, in the zone last read.
std::tm LocalTime(std::time_t t);

// Reads the system's time zone again, for every LocalTime from now on.
void RefreshTimeZone();

}  // namespace vantrel
