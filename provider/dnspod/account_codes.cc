#include "provider/dnspod/account_codes.h"

namespace vantrel {

const AccountCode* FindAccountCode(std::string_view status_code) {
  for (const AccountCode& entry : kAccountCodes) {
    if (entry.code == status_code) return &entry;
  }
  return nullptr;
}

}  // namespace vantrel
