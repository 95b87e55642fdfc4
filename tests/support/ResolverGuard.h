// Every test program links a guard over the system resolver (getaddrinfo,
// gethostbyname, gethostbyname_r): any name but "localhost" (any case) and
// numeric loopback or unspecified addresses is refused with EAI_FAIL /
// NO_RECOVERY before anything is sent, and kept; when the program's tests
// end, any name kept fails the program. Tests run
// only against servers on this machine, so such a lookup is a fault even if
// the test itself passed.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

// A name a test looks up on purpose to see a lookup fail: still refused,
// but not a fault.
void expectRefusedLookup(const std::string& name);

// Every name refused so far, expected or not, in order.
std::vector<std::string> refusedLookups();

}  // namespace kvtest
