// The rules for [common], where the login is: its keys, the login they make (id and token, or a
// Tencent Cloud API key of secret_id and secret_key), the interface of the AAAA records, and a
// [common] that is missing or spelt otherwise.
#pragma once

#include <span>
#include <string_view>

#include "config/check/findings.h"
#include "config/check/seen_file.h"
#include "config/config.h"

namespace vantrel {

// True when a section named `name` is likely meant as [common] but is not it (other case, a
// slip of spelling).
bool LooksLikeCommon(std::string_view name);

// [common] as `file` has it, judged against what the daemon made of it (`config`): the login,
// the keys, and the interfaces and echo lists that no record's lookup uses.
void CheckCommonSection(const SeenFile& file, const SeenSection& common, const Config& config,
                        Findings& findings);

// What keeps the file from having a login as a whole, once every section has been seen: no
// [common] (`common` null), with the sections that look like it (`look_alikes`) or the header
// that a byte-order mark hides (`hidden_header`) as the reason; the look-alikes beside a
// [common]; and, where no finding so far is an error, the daemon's own verdict.
void CheckLoginFound(const SeenSection* common, std::span<const SeenSection* const> look_alikes,
                     std::string_view hidden_header, const Config& config, Findings& findings);

}  // namespace vantrel
