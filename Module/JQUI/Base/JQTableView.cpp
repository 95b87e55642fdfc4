/*
 * Gives each constructor the same two steps, the plain look and then the settings that depend on
 * the system version, so that a table behaves alike however it is made.
 */
#include "JQUI/Base/JQTableView.h"

#include "JQUI/Base/UITableView+JQAdaptIOS.h"

OBJC_REGISTER(JQTableView);

JQTableView::JQTableView() {
    configStyle();
    adaptIOS(*this);
}

JQTableView::JQTableView(CGRect frame) : UITableView(frame) {
    configStyle();
    adaptIOS(*this);
}

JQTableView::JQTableView(CGRect frame, UITableViewStyle style) : UITableView(frame, style) {
    configStyle();
    adaptIOS(*this);
}

void JQTableView::configStyle() {
    setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    setBackgroundColor(UIColor::whiteColor());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}
