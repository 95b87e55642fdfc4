// The change-shop screen's own views: the city bar the member taps to look at
// another city, the sold-out bubble hanging from it, and the section header.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewHeaderFooterView.h"
#include "UIKit/UIView.h"

// Full width, 44 high: the location icon, the place's name and the drop-down
// arrow, each 4 points after the one before, centred on the bar's middle.
class QVCitySwitchView : public UIView {
    OBJC_CLASS(QVCitySwitchView, UIView)
public:
    QVCitySwitchView();
    static CGFloat viewHeight() { return 44; }
    void updateWithModel(const std::string& text);
    CGSize sizeThatFits(CGSize size) const override { return size; }

    const std::shared_ptr<UILabel>& cityNameLabel() const { return cityNameLabel_; }
    const std::shared_ptr<UIImageView>& lbsImageView() const { return lbsImageView_; }
    const std::shared_ptr<UIImageView>& dropdownImageView() const { return dropdownImageView_; }

private:
    void layOut();
    std::shared_ptr<UILabel> cityNameLabel_;
    std::shared_ptr<UIImageView> lbsImageView_;
    std::shared_ptr<UIImageView> dropdownImageView_;
};

// A dark rounded box 40 high with the message centred in it, under an arrow
// 8.5 high pointing up from its left part.
class QVChangeShopBubbleView : public UIView {
    OBJC_CLASS(QVChangeShopBubbleView, UIView)
public:
    // A message that is not text shows nothing.
    explicit QVChangeShopBubbleView(const std::optional<std::string>& message);
    static CGFloat viewHeight() { return 48.5; }
    CGFloat arrowViewHeight() const { return 8.5; }
    // The message's one-line width plus 15 on each side.
    CGFloat viewWidth() const;

    const std::shared_ptr<UILabel>& msgLabel() const { return msgLabel_; }
    const std::shared_ptr<UIView>& bgView() const { return bgView_; }
    const std::shared_ptr<UIView>& arrowView() const { return arrowView_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> msgLabel_;
    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UIView> arrowView_;
};

// The section's title, 15 from the left, centred vertically.
class QVChangeShopHeaderView : public UITableViewHeaderFooterView {
    OBJC_CLASS(QVChangeShopHeaderView, UITableViewHeaderFooterView)
public:
    explicit QVChangeShopHeaderView(std::string reuseIdentifier = "QVChangeShopHeaderView");
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::string title_;
    std::shared_ptr<UILabel> titleLabel_;
};
