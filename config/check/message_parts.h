// The pieces that the check's messages are made of: the file's names as a message shows them
// (through ShownText), lists of keys, and "did you mean" hints.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// How a message names the record sections: what their header looks like.
inline constexpr std::string_view kRecordSectionForm = "[domain<LABEL>]";

// "'token'".
std::string InQuotes(std::string_view text);

// "[common]".
std::string SectionHeader(std::string_view name);

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
std::string KeyList(const std::vector<std::string_view>& names);

// Why `name` is not one of `candidates`, when it is close to one: " (did you mean 'token'?)"
// or ", key names are case-sensitive (write 'token')", with `what` the kind of name ("key",
// "section") and the candidate as a header with `brackets`; empty when it is close to none.
std::string NearMissHint(std::string_view name, std::span<const std::string_view> candidates,
                         std::string_view what, bool brackets);

}  // namespace vantrel
