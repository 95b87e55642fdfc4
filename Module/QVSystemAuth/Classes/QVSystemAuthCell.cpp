/*
 * Draws one permission row: title above subtitle on the left, action text and arrow on the right.
 * The constructor creates the four views through their lazy getters and places them with
 * makeConstraints; setViewModel then fills in the texts, the action text's colour and whether the
 * row reacts to touches, so a reused row needs no new views.
 */
#include "QVSystemAuth/Classes/QVSystemAuthCell.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVSystemAuthCell);

namespace {

std::shared_ptr<UILabel> label(NSTextAlignment alignment, const char* hex, CGFloat size) {
    auto made = std::make_shared<UILabel>();
    made->setTextAlignment(alignment);
    made->setTextColor(UIColor_colorWithHexString(hex, 1));
    made->setFont(UIFont::systemFontOfSizeWeight(size, UIFontWeightRegular));
    return made;
}

}  // namespace

QVSystemAuthCell::QVSystemAuthCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    // Laid out in this order: the arrow places the action text, which bounds the titles.
    contentView()->addSubview(rightArrowImageView());
    contentView()->addSubview(rightTitleLabel());
    contentView()->addSubview(titleLabel());
    contentView()->addSubview(subtitleLabel());
    // makeConstraints reads the members directly and not through the getters, so the four calls
    // above must already have filled them.
    makeConstraints();
}

const std::shared_ptr<UILabel>& QVSystemAuthCell::titleLabel() {
    if (!titleLabel_) titleLabel_ = label(NSTextAlignmentLeft, "333333", 16);
    return titleLabel_;
}

const std::shared_ptr<UILabel>& QVSystemAuthCell::subtitleLabel() {
    if (!subtitleLabel_) subtitleLabel_ = label(NSTextAlignmentLeft, "7F7F7F", 12);
    return subtitleLabel_;
}

const std::shared_ptr<UILabel>& QVSystemAuthCell::rightTitleLabel() {
    if (!rightTitleLabel_) rightTitleLabel_ = label(NSTextAlignmentRight, "333333", 14);
    return rightTitleLabel_;
}

const std::shared_ptr<UIImageView>& QVSystemAuthCell::rightArrowImageView() {
    if (!rightArrowImageView_) {
        rightArrowImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("right_gray_arrow"));
        rightArrowImageView_->setBackgroundColor(UIColor::clearColor());
    }
    return rightArrowImageView_;
}

void QVSystemAuthCell::makeConstraints() {
    UIView* content = contentView().get();
    // In a content view 375 wide the arrow spans 330.5 to 342.5, which puts the right edge of the
    // action text at 325.5.
    KVLayout::make(rightArrowImageView_, [&](KVConstraintMaker& m) {
        m.centerY.equalTo(KVLayout::centerY(content));
        m.size.equalTo(CGSizeMake(12, 12));
        m.right.equalTo(KVLayout::right(content)).offset(-32.5);
    });
    KVLayout::make(rightTitleLabel_, [&](KVConstraintMaker& m) {
        m.centerY.equalTo(KVLayout::centerY(content));
        m.height.equalTo(18);
        m.right.equalTo(KVLayout::left(rightArrowImageView_)).offset(-5);
    });
    // The action text has no left edge or width set, so its length decides how much room the
    // titles get: at 60 wide it starts at 265.5 and both titles must end by 262.
    KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::top(content)).offset(16);
        m.left.equalTo(KVLayout::left(content)).offset(20);
        m.height.equalTo(24);
        m.right.lessThanOrEqualTo(KVLayout::left(rightTitleLabel_)).offset(-3.5);
    });
    KVLayout::make(subtitleLabel_, [&](KVConstraintMaker& m) {
        // The title spans 16 to 40 from the top, so the subtitle runs from 43 to 61.
        m.top.equalTo(KVLayout::bottom(titleLabel_)).offset(3);
        m.left.equalTo(KVLayout::left(content)).offset(20);
        m.height.equalTo(18);
        m.right.lessThanOrEqualTo(KVLayout::left(rightTitleLabel_)).offset(-3.5);
    });
}

void QVSystemAuthCell::setViewModel(const QVSystemAuthItemViewModelPtr& viewModel) {
    viewModel_ = viewModel;
    // A null model is stored, but the texts, colour and touch state stay as they were.
    if (!viewModel) return;
    // Until the first check has answered there is nothing to act on.
    setUserInteractionEnabled(viewModel->status != QVSystemAuthStatusUnknown);
    titleLabel()->setText(viewModel->titile);
    subtitleLabel()->setText(viewModel->subtitle);
    // A missing right title writes an empty string, so that a reused row does not keep the text of
    // the model before.
    rightTitleLabel()->setText(viewModel->rightTitle.value_or(""));
    rightTitleLabel()->setTextColor(UIColor_colorWithHexString(viewModel->rightTitleColorHexString, 1));
}
