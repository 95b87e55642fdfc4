// The right edge of a horizontally scrolling product gallery, pulled past
// its last picture: "滑动查看更多内容" one character a line with an arrow;
// past 60 points the arrow turns half a turn and the text says to release;
// releasing there runs the owner's handler (the widget library's load-more
// view in its pull-and-release mode).
#pragma once

#include <memory>
#include <optional>

#include "LWUI/Refresh/LWBottomRightRefreshView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class JQCommodityBrowserRightView : public LWBottomRightRefreshView {
    OBJC_CLASS(JQCommodityBrowserRightView, LWBottomRightRefreshView)
public:
    static constexpr const char* kSlideText = "滑\n动\n查\n看\n更\n多\n内\n容";
    static constexpr const char* kReleaseText = "释\n放\n查\n看\n更\n多\n内\n容";

    const std::shared_ptr<UILabel>& tipLabel();
    const std::shared_ptr<UIImageView>& imageView();

    void loadSubViews() override;
    void layoutSubviews() override;
    void refreshStateChanged(long state) override;
    std::optional<CGFloat> refreshableInset() const override { return 60; }
    std::optional<CGFloat> refreshingInset() const override { return 60; }

private:
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UIImageView> imageView_;
};
