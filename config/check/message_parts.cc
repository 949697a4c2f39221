#include "config/check/message_parts.h"

#include "config/near_miss.h"
#include "config/shown_text.h"

namespace vantrel {

namespace {

// Built piece by piece: GCC 12's -Wrestrict misfires on "x" + string + "y" in Release builds.
std::string Enclosed(char open, std::string_view text, char close) {
  std::string enclosed(1, open);
  enclosed += ShownText(text);
  enclosed += close;
  return enclosed;
}

}  // namespace

std::string InQuotes(std::string_view text) { return Enclosed('\'', text, '\''); }

std::string SectionHeader(std::string_view name) { return Enclosed('[', name, ']'); }

std::string KeyList(const std::vector<std::string_view>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += InQuotes(names[i]);
  }
  return list;
}

std::string NearMissHint(std::string_view name, std::span<const std::string_view> candidates,
                         std::string_view what, bool brackets) {
  const std::string_view nearest = NearestName(name, candidates);
  if (nearest.empty()) return "";
  const std::string shown = brackets ? SectionHeader(nearest) : InQuotes(nearest);
  if (DiffersOnlyInCase(name, nearest)) {
    return ", " + std::string(what) + " names are case-sensitive (write " + shown + ")";
  }
  return " (did you mean " + shown + "?)";
}

}  // namespace vantrel
