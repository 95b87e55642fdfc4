// The UI library's pull-down refresh header: a 103-point view on the widget
// library's top refresh view showing the box artwork. The pull opens the
// lids (from 30 points past the top inset, fully at 103), refreshing makes
// the characters jump out and bob, and the loading animation stays on screen
// for at least 0.9 s: an end asked for sooner is held back until then.
// JQSkinRefreshView is the same header in white, for dark backgrounds.
#pragma once

#include <memory>

#include "JQUI/Feedback/JQBoxRefreshAnimationView.h"
#include "LWUI/Refresh/LWTopLeftRefreshView.h"

class JQRefreshView : public LWTopLeftRefreshView {
    OBJC_CLASS(JQRefreshView, LWTopLeftRefreshView)
public:
    static constexpr CGFloat kHeight = 103;
    static constexpr double kMinimumLoadingTime = 0.9;

    // A header for the scroll view's top edge (LWTopLeftRefreshView::create
    // with the top direction).
    template <class View = JQRefreshView>
    static std::shared_ptr<View> create(const std::shared_ptr<UIScrollView>& scrollView) {
        return LWTopLeftRefreshView::create<View>(scrollView, MSRefreshDirectionTop, true);
    }

    const std::shared_ptr<JQBoxRefreshAnimationView>& animationView() const { return animationView_; }
    double startAnimationTime() const { return startAnimationTime_; }

    void loadSubViews() override;
    void layoutSubviews() override;
    std::optional<CGFloat> refreshableInset() const override { return kHeight; }
    std::optional<CGFloat> refreshingInset() const override { return kHeight; }
    void refreshStateChanged(long state) override;
    void refreshPercentChanged(double percent, CGFloat offset, long direction) override;
    void endRefresh(bool animated) override;

protected:
    std::shared_ptr<JQBoxRefreshAnimationView> animationView_;

private:
    double startAnimationTime_ = 0;
};

class JQSkinRefreshView : public JQRefreshView {
    OBJC_CLASS(JQSkinRefreshView, JQRefreshView)
public:
    void loadSubViews() override;
};
