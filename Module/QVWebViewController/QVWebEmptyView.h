// The retry view of a web page that failed or stayed white: the no-network
// picture and the "点击重试" button.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

class QVWebEmptyView : public UIView {
    OBJC_CLASS(QVWebEmptyView, UIView)
public:
    explicit QVWebEmptyView(CGRect frame = CGRectZero);
    const std::shared_ptr<UIImageView>& logoIV();
    const std::shared_ptr<UIButton>& refreshBtn();
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> logoIV_;
    std::shared_ptr<UIButton> refreshBtn_;
};

// The common loading view on a view, or on the key window for none.
class QVWebToast {
public:
    static void showLoadingInView(const std::shared_ptr<UIView>& view);
    static void hideLoadingInView(const std::shared_ptr<UIView>& view);
};
