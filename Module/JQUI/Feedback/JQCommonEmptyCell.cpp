/*
 * Builds an image-over-caption block once, in the constructor, and positions it by frames on each
 * layout pass. Callers fill the image view and label through the accessors; the cell doesn't watch
 * them, so new content is measured only when the next layout runs.
 */
#include "JQUI/Feedback/JQCommonEmptyCell.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQCommonEmptyCell);

JQCommonEmptyCell::JQCommonEmptyCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    containerView_ = std::make_shared<UIView>();
    containerView_->setBackgroundColor(UIColor::clearColor());
    emptyImageView_ = std::make_shared<UIImageView>();
    emptyLabel_ = std::make_shared<UILabel>();
    emptyLabel_->setFont(JQStyleSpec::fontWithFontCode("14_regular").value_or(UIFont::systemFontOfSize(14)));
    emptyLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray2));
    emptyLabel_->setTextAlignment(NSTextAlignmentCenter);
    containerView_->addSubview(emptyImageView_);
    containerView_->addSubview(emptyLabel_);
    contentView()->addSubview(containerView_);
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

// The container spans the content view's width and sits on its vertical
// centre; it reaches from the image's top to the label's bottom, the label
// 2 points under the image, both centred.
void JQCommonEmptyCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    // A row without an image counts it as zero-sized, so the label starts 2 points below the
    // container's top.
    const CGSize image = emptyImageView_->image() ? emptyImageView_->image()->size() : CGSizeZero;
    const CGFloat labelHeight = emptyLabel_->sizeThatFits(CGSizeMake(content.size.width, 0)).height;
    const CGFloat height = image.height + 2 + labelHeight;
    // In a content view 186 high, a 100-point image and a 20-point label give height 122 and y 93
    // - 61 = 32. Content taller than the row gets a negative y and overhangs equally above and
    // below.
    containerView_->setFrame(CGRectMake(0, CGRectGetMidY(content) - height / 2, content.size.width, height));
    emptyImageView_->setFrame(CGRectMake((content.size.width - image.width) / 2, 0, image.width, image.height));
    emptyLabel_->setFrame(CGRectMake(0, image.height + 2, content.size.width, labelHeight));
}
