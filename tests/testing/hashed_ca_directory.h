// A CA directory in OpenSSL's hashed layout, as c_rehash or `openssl rehash` makes it: each
// certificate in a file named after its subject-name hash ("<8 hex digits>.<n>").
#pragma once

#include <string>
#include <vector>

#include "tests/testing/temp_dir.h"

namespace vantrel::testing {

// Writes each PEM certificate of `pems` into `directory` under its hashed name (".0", or the
// next free number when names collide). Throws std::runtime_error on a certificate that does
// not parse.
void WriteHashedCaDirectory(const TempDir& directory, const std::vector<std::string>& pems);

}  // namespace vantrel::testing
