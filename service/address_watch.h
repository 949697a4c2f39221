// Runs started by the kernel instead of the clock: when a family's address comes from an
// interface (ipv4_interface, ipv6_interface), the kernel announces every address that comes or
// goes there, and a change of the address that a run would choose starts a run at once, besides
// the 30-second schedule. The run is started as a scheduled one is, so it keeps every rule of
// one (the run order, the record phase, the pause, the watchdog's progress).
//
// A burst of announcements (a link coming up, IPv6 addresses passing duplicate address
// detection, thousands a second from a flapping link) starts at most one run a second: the
// announcements within a second of the last start are read, and the address is looked at once
// when the second is up. An address that went and came back the same, or an address that is no
// use (none left, a private one), starts nothing: the schedule's runs still report those.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "service/schedule.h"
#include "support/error.h"

namespace vantrel {

class AddressWatch {
 public:
  static constexpr std::chrono::seconds kMinGap{1};
  // A wait for announcements ends after this, with none, and starts again.
  static constexpr std::chrono::seconds kIdleWait{60};

  struct Parts {
    // Waits up to the given time for announcements and reads them: true when one may have
    // changed an address (AddressNotifications::Wait).
    std::function<Result<bool>(std::chrono::milliseconds)> wait;
    // The address that a run would choose now, one lookup per watched family.
    std::vector<std::function<Result<std::string>()>> lookups;
    std::function<void()> start_run;
  };

  // REQUIRES: `clock` outlives the object.
  AddressWatch(Parts parts, MonotonicClock& clock);

  // Takes each family's address as it is now, then starts a run whenever one has changed, for
  // as long as the announcements can be read. Returns the error that ended it.
  Error Watch();

 private:
  // Looks at each family's address; true when one is a usable address other than the last seen.
  bool addressChanged();

  Parts parts_;
  MonotonicClock& clock_;
  std::vector<std::optional<std::string>> seen_;  // per lookup: the last usable address
};

// The watch for the daemon: the interfaces that `config`'s runs take an address from, looked up
// as the runs do, with `start_run` starting a run. Starts it on a thread of its own, which
// lives as long as the process; it logs one line through `log` when it cannot start or ends.
// Does nothing when no run takes an address from an interface.
void StartAddressWatch(const Config& config, std::function<void()> start_run, MonotonicClock& clock,
                       const std::function<void(const std::string&)>& log);

}  // namespace vantrel
