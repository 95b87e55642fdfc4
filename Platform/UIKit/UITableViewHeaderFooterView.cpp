/*
 * Builds the header and footer views of table sections from up to three layers: an optional
 * background at the back, a content view that is there from construction, and a label inside it
 * that appears on first request. Adding a layer marks the view as needing layout, and
 * layoutSubviews then sets the frames from the current bounds.
 */
#include "UIKit/UITableViewHeaderFooterView.h"

#include <algorithm>

#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UITableViewHeaderFooterView);

using kv::uikit::kTableMargin;
using kv::uikit::kTablePlainHeaderHeight;

UITableViewHeaderFooterView::UITableViewHeaderFooterView() : UITableViewHeaderFooterView(std::string()) {}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)) {
    setFrame(CGRectMake(0, 0, 320, kTablePlainHeaderHeight));
    // bounds() is read here, so the frame must be set first.
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
}

UITableViewHeaderFooterView::~UITableViewHeaderFooterView() = default;

const std::shared_ptr<UILabel>& UITableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(13));
        textLabel_->setTextColor(UIColor::grayColor());
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void UITableViewHeaderFooterView::setBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(backgroundView_, view)) return;
    // Index 0 keeps the background behind contentView_; a null view just leaves the slot empty.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UITableViewHeaderFooterView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    contentView_->setFrame(b);
    // A view narrower than both margins gets width 0, not a negative one.
    if (textLabel_) textLabel_->setFrame(CGRectMake(kTableMargin, 0, std::max<CGFloat>(0, b.size.width - 2 * kTableMargin), b.size.height));
}
