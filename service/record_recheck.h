// When the records of each type are next listed although their address has not changed: the
// check that puts back a record changed behind vantrel's back (by hand in the console, by a
// second writer, by `vantrelctl update` from a host whose address looked different). Runs find
// the remembered address and would otherwise never ask the record API again until the address
// changes.
//
// Each record type (A, AAAA) is checked on its own: a check is due once `interval` has passed
// since its records were last all found holding their address, and at once when asked for
// through the request file. Without an interval ("recheck = off") only a request makes a check
// due. All members are safe to call from several threads at once.
#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "config/config.h"
#include "service/schedule.h"

namespace vantrel {

class RecordRecheck {
 public:
  // `request_file`, when not empty, is a file whose appearance asks for a check at once: the
  // next Due() removes it and makes the check due for every type. REQUIRES: `clock` outlives
  // this object.
  RecordRecheck(MonotonicClock& clock, std::optional<std::chrono::seconds> interval,
                std::string request_file = {});

  // True when the records of `type` are to be listed: no run has found them all holding their
  // address yet, or the interval has passed since one did, or a check was asked for since.
  bool Due(RecordType type);

  // Every record of `type` holds its address now (a run found or set it so).
  void Confirmed(RecordType type);

 private:
  static std::size_t index(RecordType type) { return type == RecordType::kAAAA ? 1 : 0; }

  MonotonicClock& clock_;
  const std::optional<std::chrono::seconds> interval_;
  const std::string request_file_;
  std::mutex mutex_;
  // By index(type): when its records were last all found holding their address; guarded by
  // mutex_.
  std::array<std::optional<std::chrono::steady_clock::time_point>, 2> confirmed_;
};

}  // namespace vantrel
