// Values put into the services' page addresses: every byte but the RFC 3986
// unreserved characters is percent-encoded, so a value stays one parameter
// whatever it holds ("&", "=", "#", blanks, non-ASCII).
#pragma once

#include <string>

std::string QVPercentEncodedComponent(const std::string& value);
