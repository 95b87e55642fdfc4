// Amounts are decimal texts of yuan; they are shown exactly, never through
// binary floating point.
#pragma once

#include <string>

#include "qvpaySdk/QVPayExport.h"

// "199999.99" → "199999.99", "1288" → "1288.00", "0.005" → "0.01" (half up),
// "-3.5" → "-3.50"; text that does not start with a decimal number → "0.00".
QVPAY_EXPORT std::string QVPayFormatAmount(const std::string& text);
