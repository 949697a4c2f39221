#include "service/heartbeat.h"

#include <utility>

#include "config/common_options.h"
#include "provider/http/exchange_failure.h"

namespace vantrel {

namespace {

enum class Verdict { kNone, kHeld, kFailed };

// What `outcome` says of the records, over every record type: kFailed when a lookup or a record
// failed, kHeld when every type's records hold its address, kNone when a later run overtook a
// type and will say.
Verdict verdictOf(const RunOutcome& outcome) {
  bool overtaken = false;
  const auto part = [&](const RunOutcome& type) {
    switch (type.kind) {
      case RunOutcome::Kind::kLookupFailed:
        return false;
      case RunOutcome::Kind::kRecordsTried:
        return type.failed == 0;
      case RunOutcome::Kind::kOvertaken:
        overtaken = true;
        return true;
      case RunOutcome::Kind::kUnchanged:
        break;
    }
    return true;
  };
  bool held = part(outcome);
  for (const RunOutcome& other : outcome.other_types) held = part(other) && held;
  if (!held) return Verdict::kFailed;
  return overtaken ? Verdict::kNone : Verdict::kHeld;
}

// Why the ping to `url` was not delivered, holding nothing of the URL beyond its host.
std::string notDelivered(const Error& error, const std::string& url) {
  std::string reason = DescribeExchangeFailure(error);
  // The platform's texts name no URL; should one ever do, its secret part is not shown.
  const std::size_t path = url.find_first_of("/?#", url.find("://") + 3);
  if (path != std::string::npos && url.size() - path > 1 &&
      reason.find(url.substr(path)) != std::string::npos) {
    reason = "the exchange failed";
  }
  return "heartbeat not delivered: " + reason;
}

}  // namespace

Heartbeat::Heartbeat(HttpExchange& exchange, MonotonicClock& clock, std::string url,
                     std::string fail_url)
    : url_(std::move(url)), fail_url_(std::move(fail_url)), exchange_(exchange), clock_(clock) {}

std::string Heartbeat::AfterRun(const RunOutcome& outcome) {
  const Verdict verdict = verdictOf(outcome);
  if (verdict == Verdict::kNone) return {};
  const std::string* url = nullptr;
  std::optional<TimePoint>* last = nullptr;
  TimePoint now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now = clock_.Now();
    const bool began = verdict == Verdict::kFailed && !failing_;
    // The first run that holds every record again tells the monitor at once.
    if (verdict == Verdict::kHeld && failing_) last_ok_.reset();
    failing_ = verdict == Verdict::kFailed;
    url = failing_ ? &fail_url_ : &url_;
    last = failing_ ? &last_fail_ : &last_ok_;
    if (url->empty()) return {};
    if (!began && *last && now - **last < kMinGap) return {};
    // Taken now, so that an overlapping run does not send the same ping.
    *last = now;
  }
  const Result<std::string> reply = exchange_.Get(*url);
  if (reply.error.ok()) return {};
  {
    // Owed: the next run of the same verdict tries again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (*last == now) last->reset();
  }
  return notDelivered(reply.error, *url);
}

}  // namespace vantrel
