#include "bench/soak_wiring.h"

#include <utility>

namespace vantrel::soak {
namespace {

RunParts counted(RunParts parts, ExchangeErrors& errors) {
  parts.saw_lookup = [&errors](const Error& error) {
    if (!error.ok()) ++errors.lookup_failures;
    errors.lookup_errors.Add(error);
  };
  parts.saw_post = [&errors](const Error& error) { errors.post_errors.Add(error); };
  return parts;
}

}  // namespace

SoakWiring::SoakWiring(RunParts parts, ExchangeErrors& errors)
    : wiring_(counted(std::move(parts), errors)) {}

}  // namespace vantrel::soak
