// A green count badge: 20 high, as wide as its text plus 9 (at least 20),
// hidden for a count of 0 or less, popping in when it shows.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVBadgeLabel : public UIView {
    OBJC_CLASS(QVBadgeLabel, UIView)
public:
    explicit QVBadgeLabel(CGRect frame = CGRectZero);
    void setTitle(const std::string& title);
    void show() { setHidden(false); }
    void hide() { setHidden(true); }

    const std::shared_ptr<UIView>& backGroudView() const { return backGroudView_; }
    const std::shared_ptr<UILabel>& badgeLabel() const { return badgeLabel_; }

private:
    std::shared_ptr<UIView> backGroudView_;
    std::shared_ptr<UILabel> badgeLabel_;
};
