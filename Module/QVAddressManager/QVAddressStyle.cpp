/*
 * Resolves fonts by style code, falling back to the system font, and builds colours from hex text
 * and an alpha.
 */
#include "QVAddressManager/QVAddressStyle.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleSpec.h"

UIFont QVAddressFont(const std::string& fontCode, CGFloat fallbackSize) {
    return JQStyleSpec::fontWithFontCode(fontCode).value_or(UIFont::systemFontOfSize(fallbackSize));
}

UIColor QVAddressColor(const char* hex, CGFloat alpha) { return UIColor_colorWithHexString(hex, static_cast<float>(alpha)); }
