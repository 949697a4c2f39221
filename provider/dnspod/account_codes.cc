#include "provider/dnspod/account_codes.h"

namespace vantrel {

const AccountCode* FindAccountCode(std::string_view status_code, std::string_view message) {
  for (const AccountCode& entry : kAccountCodes) {
    if (entry.code != status_code) continue;
    if (!entry.domain_meaning.empty() &&
        message.find(entry.domain_meaning) != std::string_view::npos) {
      return nullptr;
    }
    return &entry;
  }
  return nullptr;
}

}  // namespace vantrel
