#include "QVAddressManager/QVAddressStyle.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

UIFont QVAddressFont(const std::string& fontCode, CGFloat fallbackSize) {
    return JQStyleSpec::fontWithFontCode(fontCode).value_or(UIFont::systemFontOfSize(fallbackSize));
}

UIColor QVAddressColor(const char* hex, CGFloat alpha) { return UIColor_colorWithHexString(hex, static_cast<float>(alpha)); }

CGFloat QVAddressBottomSafeArea() {
    auto window = UIApplication::keyWindow();
    return window ? window->safeAreaInsets().bottom : 0;
}
