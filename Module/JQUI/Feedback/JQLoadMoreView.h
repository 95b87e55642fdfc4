// The load-more footer of lists: an 18-point spinner under the content
// that turns while the next page loads (from the refresh view's state 2 to
// its state 4). Made with LWBottomRightRefreshView::create<JQLoadMoreView>
// or JQLoadMoreView::create.
#pragma once

#include <memory>

#include "LWUI/Refresh/LWBottomRightRefreshView.h"
#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"

class JQLoadMoreView : public LWBottomRightRefreshView {
    OBJC_CLASS(JQLoadMoreView, LWBottomRightRefreshView)
public:
    JQLoadMoreView() = default;
    static std::shared_ptr<JQLoadMoreView> create(const std::shared_ptr<UIScrollView>& scrollView, long direction,
                                                  bool followScrollView, CGFloat followDistance = 0) {
        return LWBottomRightRefreshView::create<JQLoadMoreView>(scrollView, direction, followScrollView,
                                                                followDistance);
    }

    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<OVKSNBActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

    void loadSubViews() override;
    void layoutSubviews() override;
    std::optional<CGFloat> refreshableInset() const override { return 49; }
    std::optional<CGFloat> refreshingInset() const override { return 0; }
    // No space is kept under the content once there is nothing more to load.
    CGFloat promptingInset() const override { return hiddenRefresh() ? 0 : 49; }
    void refreshStateChanged(long state) override;

private:
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<OVKSNBActivityIndicatorView> activityIndicator_;
};
