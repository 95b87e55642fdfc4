// The table of the app's screens: the app's plain look (no separators, white,
// no scroll indicators) and the platform adaptations of UITableView+JQAdaptIOS.
#pragma once

#include "UIKit/UITableView.h"

class JQTableView : public UITableView {
    OBJC_CLASS(JQTableView, UITableView)
public:
    JQTableView();
    explicit JQTableView(CGRect frame);
    JQTableView(CGRect frame, UITableViewStyle style);
    // No separators, the platform white, no scroll indicators.
    void configStyle();
};
