// Page-level settings of the web views of a configuration.
#pragma once

#include "Runtime/NSObject.h"

// Plain settings, stored and returned as given: there is no range check, and a change notifies
// nobody from here. A new object has JavaScript on, automatic window opening off and a minimum
// font size of 0.
class WKPreferences : public NSObject {
    OBJC_CLASS(WKPreferences, NSObject)
public:
    WKPreferences() = default;

    bool javaScriptEnabled() const { return javaScriptEnabled_; }
    void setJavaScriptEnabled(bool enabled) { javaScriptEnabled_ = enabled; }
    bool javaScriptCanOpenWindowsAutomatically() const { return canOpenWindows_; }
    void setJavaScriptCanOpenWindowsAutomatically(bool can) { canOpenWindows_ = can; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = size; }

private:
    bool javaScriptEnabled_ = true;
    bool canOpenWindows_ = false;
    double minimumFontSize_ = 0;
};
