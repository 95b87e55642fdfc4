// A small count badge: a text (usually a number) centred over two stacked
// images, an outer one (border or background) and an inner one (the fill),
// whose widths follow the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Graphics/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class LWBadgeTextView : public UIView {
    OBJC_CLASS(LWBadgeTextView, UIView)
public:
    // init: a 22 x 22 badge.
    LWBadgeTextView() : LWBadgeTextView(CGRectMake(0, 0, 22, 22)) {}
    explicit LWBadgeTextView(CGRect frame);

    const std::shared_ptr<UIImageView>& outerImageView() const { return outerImageView_; }
    const std::shared_ptr<UIImageView>& innerImageView() const { return innerImageView_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

    std::string text() const { return textLabel_->text(); }
    // With needWidthIncrement, both images grow (or shrink) by
    // incrementWidth per character the text gained (or lost), unless the
    // text was empty before.
    void setText(const std::string& text);
    // Named so although it takes a font.
    void setTextFontSize(const UIFont& font);
    CGFloat textPadding() const { return textPadding_; }
    // The outer image and the badge become the text's width plus the padding
    // on each side.
    void setTextPadding(CGFloat padding);
    CGFloat innerImageViewPadding() const { return innerImageViewPadding_; }
    void setInnerImageViewPadding(CGFloat padding);
    bool needWidthIncrement() const { return needWidthIncrement_; }
    void setNeedWidthIncrement(bool v) { needWidthIncrement_ = v; }
    CGFloat incrementWidth() const { return incrementWidth_; }
    void setIncrementWidth(CGFloat v) { incrementWidth_ = v; }
    // The count in decimal, and the badge shown (0 shows "0").
    void setCount(unsigned long count);

    void layoutSubviews() override;

private:
    void loadSubViews();
    void adjustWidths();
    void centreSubviews();

    std::shared_ptr<UIImageView> outerImageView_, innerImageView_;
    std::shared_ptr<UILabel> textLabel_;
    CGFloat textPadding_ = 0, innerImageViewPadding_ = 0, incrementWidth_ = 0;
    bool needWidthIncrement_ = false;
    size_t previousLength_ = 0, currentLength_ = 0;  // in UTF-16 units, as the platform counts
};
