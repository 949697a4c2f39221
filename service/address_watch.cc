#include "service/address_watch.h"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "provider/host/address_notifications.h"
#include "service/address_source.h"

namespace vantrel {

AddressWatch::AddressWatch(Parts parts, MonotonicClock& clock)
    : parts_(std::move(parts)), clock_(clock), seen_(parts_.lookups.size()) {}

bool AddressWatch::addressChanged() {
  bool changed = false;
  for (std::size_t i = 0; i < parts_.lookups.size(); ++i) {
    Result<std::string> address = parts_.lookups[i]();
    if (!address.error.ok() || address.value == seen_[i]) continue;
    seen_[i] = std::move(address.value);
    changed = true;
  }
  return changed;
}

Error AddressWatch::Watch() {
  (void)addressChanged();
  std::optional<std::chrono::steady_clock::time_point> last_start;
  for (;;) {
    Result<bool> announced = parts_.wait(kIdleWait);
    if (!announced.error.ok()) return announced.error;
    if (!announced.value) continue;
    // What else comes within a second of the last start is read here, to be looked at once.
    while (last_start) {
      const auto left = *last_start + kMinGap - clock_.Now();
      if (left <= std::chrono::steady_clock::duration::zero()) break;
      Result<bool> more = parts_.wait(std::chrono::ceil<std::chrono::milliseconds>(left));
      if (!more.error.ok()) return more.error;
    }
    if (!addressChanged()) continue;
    last_start = clock_.Now();
    parts_.start_run();
  }
}

void StartAddressWatch(const Config& config, std::function<void()> start_run, MonotonicClock& clock,
                       const std::function<void(const std::string&)>& log) {
  std::vector<AddressFamily> families;
  std::vector<std::function<Result<std::string>()>> lookups;
  std::string names;
  for (const RecordType family : {RecordType::kA, RecordType::kAAAA}) {
    const std::string& name =
        family == RecordType::kA ? config.Ipv4Interface : config.Ipv6Interface;
    if (name.empty() || !RunLooksUp(family, config)) continue;
    families.push_back(family == RecordType::kA ? AddressFamily::kIpv4 : AddressFamily::kIpv6);
    // A source of the watch's own: it picks as the runs' does, apart from them.
    std::shared_ptr<AddressSource> source = MakeInterfaceSource(family, name);
    lookups.emplace_back([source] { return source->LookUp(); });
    if (names.find(name) == std::string::npos) names += (names.empty() ? "" : " and ") + name;
  }
  if (families.empty()) return;

  const std::string not_watched = "address changes on " + names + " are not watched (";
  const std::string still_scheduled = "); the address is still looked up every 30 s";
  Result<std::unique_ptr<AddressNotifications>> notifications =
      AddressNotifications::Open(families);
  if (!notifications.error.ok()) {
    log(not_watched + notifications.error.Message() + still_scheduled);
    return;
  }
  auto watch = std::make_unique<AddressWatch>(
      AddressWatch::Parts{
          .wait = [source = notifications.value.get()](
                      std::chrono::milliseconds limit) { return source->Wait(limit); },
          .lookups = std::move(lookups),
          .start_run = std::move(start_run)},
      clock);
  try {
    std::thread([source = std::move(notifications.value), watch = std::move(watch), log,
                 not_watched, still_scheduled] {
      const Error ended = watch->Watch();
      log(not_watched + ended.Message() + still_scheduled);
    }).detach();
  } catch (const std::system_error& error) {
    log(not_watched + error.what() + still_scheduled);
  }
}

}  // namespace vantrel
