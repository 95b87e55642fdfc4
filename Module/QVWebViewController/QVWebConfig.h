// A web page's display flags, read from its address: "appconfig" (A_B_C:
// A 1 hides the navigation bar, 2 also its floating back button; B 1 hides
// the progress bar; C 1 dark, 2 light status bar) and "hidekeyboardbar".
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"

class QVWebConfig : public NSObject {
    OBJC_CLASS(QVWebConfig, NSObject)
public:
    bool hideNavBar = false;
    bool hideNavBarBackBtn = false;
    bool hideProgressBar = false;
    std::optional<std::string> statusBar;  // "dark" or "light"

    // The flags of one "appconfig" value; unknown fields keep the defaults.
    static std::shared_ptr<QVWebConfig> withAppConfig(const std::string& value);

    // What an address asks for: its "appconfig" and "hidekeyboardbar" query
    // values (names in any case, the last one of a name wins). Both empty
    // for an address that does not parse.
    struct AddressFlags {
        std::optional<std::string> appConfig;
        std::optional<std::string> hideKeyboardBar;
        // True when "hidekeyboardbar" reads as the integer 1.
        bool wantsKeyboardBarHidden() const;
    };
    static AddressFlags flagsOfAddress(const std::string& address);
};
