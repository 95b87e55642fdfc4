// A section header for the home feed's table: the resource picture
// "home_page_new_bnner" across the width, w × 280/375 high, with a white band
// whose upper corners are rounded over its lower 22 points.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImageView.h"
#include "UIKit/UITableViewHeaderFooterView.h"

class QVHomePageHeaderView : public UITableViewHeaderFooterView {
    OBJC_CLASS(QVHomePageHeaderView, UITableViewHeaderFooterView)
public:
    QVHomePageHeaderView() : QVHomePageHeaderView(std::string()) {}
    explicit QVHomePageHeaderView(std::string reuseIdentifier);

    static CGFloat viewHeight();
    // The header shows no data.
    void update(const std::shared_ptr<NSObject>& object) { (void)object; }

    const std::shared_ptr<UIImageView>& imageV() const { return imageV_; }
    const std::shared_ptr<UIView>& lineV() const { return lineV_; }

private:
    std::shared_ptr<UIImageView> imageV_;
    std::shared_ptr<UIView> lineV_;
};
