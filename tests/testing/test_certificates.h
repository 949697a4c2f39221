// A certificate authority made at run time (once per process, with the OpenSSL API; no key is
// ever written to the repository) and a server certificate it signed for "localhost",
// 127.0.0.1 and ::1. The HTTPS fake servers present that certificate; a client trusts it by
// setting HttpSettings::ca_file to TestCaFile().
#pragma once

#include <string>

namespace vantrel::testing {

// The CA certificate in PEM.
const std::string& TestCaPem();

// A file holding TestCaPem(), removed when the process exits normally.
const std::string& TestCaFile();

// Another CA, made the same way, that signed nothing the fakes present: a client trusting only
// this CA must refuse them.
const std::string& OtherCaPem();

}  // namespace vantrel::testing
