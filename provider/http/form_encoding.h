// The body of a form post (application/x-www-form-urlencoded).
#pragma once

#include <string>

#include "support/form.h"

namespace vantrel {

// The form encoded as a query string: key=value pairs joined by "&", keys in ascending byte
// order, several values of one key in their order (a key without values adds nothing);
// letters, digits and -._~ stay, space becomes '+', every other byte %XX (upper case).
std::string EncodeForm(const Form& form);

}  // namespace vantrel
