// The cancel progress screen's content: a grouped table with no separators
// on the page colour, from the navigation bar's bottom to the view's bottom.
#pragma once

#include <memory>

#include "UIKit/UITableView.h"
#include "UIKit/UIView.h"

class QVCancelScheduleView : public UIView {
    OBJC_CLASS(QVCancelScheduleView, UIView)
public:
    explicit QVCancelScheduleView(CGRect frame);
    const std::shared_ptr<UITableView>& qvTableView() const { return qvTableView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UITableView> qvTableView_;
};
