// A section footer for the home feed's table: the feed's closing picture
// (its logoUrl) fitted into w × 200/375, with the resource picture
// "home_page_new_module_04" until it loads or when there is none.
#pragma once

#include <memory>
#include <string>

#include "QVHome/Data/QVHomePageResourceModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITableViewHeaderFooterView.h"

class QVHomePageFooterView : public UITableViewHeaderFooterView {
    OBJC_CLASS(QVHomePageFooterView, UITableViewHeaderFooterView)
public:
    QVHomePageFooterView() : QVHomePageFooterView(std::string()) {}
    explicit QVHomePageFooterView(std::string reuseIdentifier);

    static CGFloat viewHeight();
    // Loads the feed's logoUrl when it has one.
    void update(const QVHomePageResourceModelPtr& model);

    const std::shared_ptr<UIImageView>& contentImageV() const { return contentImageV_; }

private:
    std::shared_ptr<UIImageView> contentImageV_;
};
