/*
 * Draws one address as a card and passes taps on it to the list. config fills the views from a
 * model and asks for layout, and layoutSubviews then places them by the check mark, the default
 * tag and the width of the phone text. A tap runs toggle, which leaves the decision to the list's
 * callback and flips the model's selected flag only if the answer is true. The row height comes
 * from heightOfAddress, which the list and the layout both call, so the two have to stay in step.
 */
#include "QVAddressManager/List/QVAddressTableViewCell.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/NSStringDrawing.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "QVAddressManager/QVAddressStyle.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVAddressTableViewCell);

namespace {

constexpr const char* kBundle = "QVAddressManager";

// With dropRepeatedProvince, a province named the same as its city is written once: 北京市 + 北京市 +
// 朝阳区 becomes 北京市朝阳区.
std::string regionText(const QVAddressModel& model, bool dropRepeatedProvince) {
    std::string text = dropRepeatedProvince && model.provinceName() == model.cityName() ? "" : model.provinceName();
    return text + model.cityName() + model.districtName() + model.townName() + model.address();
}

}  // namespace

QVAddressTableViewCell::QVAddressTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(QVAddressColor("F8F8F8"));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    wrapper_ = std::make_shared<UIView>();
    wrapper_->setBackgroundColor(UIColor::whiteColor());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // Captures a plain this because the cell owns wrapper_, which holds the recognizer; a strong
    // pointer would keep the cell alive through its own subview.
    tap->addActionBlock([this](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerStateRecognized) toggle();
    });
    wrapper_->addGestureRecognizer(tap);
    contentView()->addSubview(wrapper_);

    nameLabel_ = std::make_shared<UILabel>();
    nameLabel_->setFont(QVAddressFont("14_medium", 14));
    nameLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
    phoneLabel_ = std::make_shared<UILabel>();
    phoneLabel_->setFont(QVAddressFont("12_regular", 12));
    phoneLabel_->setTextColor(QVAddressColor("333333"));
    addressLabel_ = std::make_shared<UILabel>();
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setFont(UIFont::systemFontOfSize(12));
    addressLabel_->setTextColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    defaultLabel_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("default_tag", kBundle));
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{nameLabel_, phoneLabel_, addressLabel_, defaultLabel_}) {
        view->setBackgroundColor(UIColor::whiteColor());
        wrapper_->addSubview(view);
    }
    checkButton_ = std::make_shared<JQButton>();
    checkButton_->setImage(UIImage_jq_imageNamed("check_sel", kBundle), UIControlStateNormal);
    checkButton_->setImage(UIImage_jq_imageNamed("check_sel", kBundle), UIControlStateSelected);
    // With its touches off, a tap on the check mark lands on wrapper_ and counts as a tap on the
    // card.
    checkButton_->setUserInteractionEnabled(false);
    wrapper_->addSubview(checkButton_);
    editButton_ = std::make_shared<JQButton>();
    editButton_->setImage(UIImage_jq_imageNamed("icon_edit", kBundle), UIControlStateNormal);
    editButton_->setAccessibilityLabel("编辑");
    setEnlargeEdge(*editButton_, 25);
    editButton_->addActionForControlEvents([this](UIControl&) { if (onEditHandler_) onEditHandler_(); },
                                           UIControlEventTouchUpInside);
    wrapper_->addSubview(editButton_);
    disabledMask_ = std::make_shared<UIView>();
    disabledMask_->setBackgroundColor(UIColor::whiteColor().colorWithAlphaComponent(0.8));
    disabledMask_->setExclusiveTouch(true);
    disabledMask_->setUserInteractionEnabled(true);
    disabledMask_->setHidden(true);
    wrapper_->addSubview(disabledMask_);
}

// Counts UTF-16 units, not bytes, so no character is split in its UTF-8 form. 13800000000 becomes
// 138****0000; a text of 7 units keeps just its first 3, and a shorter one is returned whole.
std::string QVAddressTableViewCell::maskedMobile(const std::string& mobile) {
    std::u16string units = NSStringToUTF16(mobile);
    if (units.size() <= 6) return mobile;
    units.replace(3, 4, u"****");
    return NSStringFromUTF16(units);
}

CGFloat QVAddressTableViewCell::heightOfAddress(const QVAddressModel& model) {
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(12);
    // 79 is the 64 kept free on the right plus the left margin of 15, so a 375-point screen gives
    // 266, the label's width in layoutSubviews when no check mark is shown.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 30 - 79;
    // Measures the text with the province kept even where the card drops it, so the measured text
    // is never the shorter one.
    const CGRect rect = NSAttributedString(regionText(model, false), attributes)
                            .boundingRectWithSize(CGSizeMake(width, 50),
                                                  NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesDeviceMetrics);
    return std::max<CGFloat>(16, rect.size.height);
}

// Cells are reused, so each call must set both sides of every choice, or a row would keep the mask
// or tag of the address shown before. A null model changes nothing.
void QVAddressTableViewCell::config(const std::shared_ptr<QVAddressModel>& model, unsigned long mode, PickBlock changed,
                                    std::function<void()> onEdit, bool isTop, bool isBottom) {
    if (!model) return;
    isTop_ = isTop;
    isBottom_ = isBottom;
    onSelected_ = std::move(changed);
    onEditHandler_ = std::move(onEdit);
    mode_ = mode;
    model_ = model;
    checkButton_->setHidden(!model->isSelected());
    checkButton_->setSelected(model->isSelected());
    nameLabel_->setText(model->name());
    phoneLabel_->setText(maskedMobile(model->mobile()));
    defaultLabel_->setHidden(!model->isDefault());
    addressLabel_->setText(regionText(*model, true));
    if (mode == kOutOfRange) {
        disabledMask_->setHidden(false);
        wrapper_->bringSubviewToFront(disabledMask_);
        editButton_->setHidden(true);
    } else {
        disabledMask_->setHidden(true);
        // Undoes the bringSubviewToFront of an earlier out-of-range use of this cell.
        wrapper_->sendSubviewToBack(disabledMask_);
        editButton_->setHidden(false);
    }
    setNeedsLayout();
}

void QVAddressTableViewCell::toggle() {
    // A recognizer on wrapper_ also gets touches that land on its subviews, disabledMask_
    // included, so this mode test is what stops an out-of-range address from being picked.
    if (mode_ != kSelect || !onSelected_ || !model_) return;
    // Held locally because the callback may reload the table, which can give this cell another
    // model before it returns.
    auto model = model_;
    std::weak_ptr<QVAddressTableViewCell> weak = self_as<QVAddressTableViewCell>();
    onSelected_(model, [weak, model](bool flip) {
        if (!flip) return;
        model->selected = !model->selected;
        // The model's flag flips even if the cell is gone by now; just the redraw needs the cell.
        if (auto self = weak.lock()) {
            self->checkButton_->setHidden(!model->selected);
            self->checkButton_->setSelected(model->selected);
            self->setNeedsLayout();
        }
    });
}

void QVAddressTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    const CGFloat cardWidth = width - 30;
    wrapper_->setFrame(CGRectMake(15, 0, cardWidth, height));
    contentView()->setFrame(bounds());
    // 38 is the check mark's left edge of 15, its width of 18 and a gap of 5.
    const CGFloat x0 = checkButton_->isSelected() ? 38 : 15;
    const CGFloat c = model_ && model_->isDefault() ? 28 : 0;
    const CGFloat d = phoneLabel_->sizeThatFits(CGSizeMake(1000, 18)).width;
    // What is left for the name once phone, tag and edit button have their places. For a width of
    // 375, x0 15, a phone of 80 and a tag of 28 it is 154. A name that wide ends at 169, the phone
    // at 249 and the tag at 281, 30 short of the edit button at 311.
    const CGFloat room = width - x0 - d - 4 - c - 30 - 30 - 19 - 15;
    CGFloat nameWidth = nameLabel_->sizeThatFits(CGSizeMake(1000, 18)).width;
    CGFloat gap = 4;
    // A name that fills the room is cut to it, never below 0, and gives up the gap before the
    // phone, which room does not count.
    if (nameWidth >= room) {
        nameWidth = std::max<CGFloat>(0, room);
        gap = 0;
    }
    nameLabel_->setFrame(CGRectMake(x0, 15, nameWidth, 18));
    phoneLabel_->setFrame(CGRectMake(x0 + nameWidth + gap, 15, d, 18));
    defaultLabel_->setFrame(CGRectMake(CGRectGetMaxX(phoneLabel_->frame()) + 4, 15, c, 15));
    const CGFloat addressHeight = model_ ? heightOfAddress(*model_) : 16;
    addressLabel_->setFrame(CGRectMake(x0, 15 + 18 + 3, cardWidth - 64 - x0, addressHeight));
    checkButton_->setFrame(CGRectMake(15, (height - 18) / 2, 18, 18));
    editButton_->setFrame(CGRectMake(cardWidth - 15 - 19, (height - 19) / 2, 19, 19));
    disabledMask_->setFrame(wrapper_->bounds());
    // A lone row is both top and bottom and gets all four corners; a middle row gets none, so its
    // radius is 0 and clipping is off.
    unsigned corners = 0;
    if (isTop_) corners |= kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner;
    if (isBottom_) corners |= kCALayerMinXMaxYCorner | kCALayerMaxXMaxYCorner;
    for (const auto& view : {wrapper_, disabledMask_}) {
        view->layer()->setCornerRadius(corners ? 6 : 0);
        view->layer()->setMaskedCorners(corners);
        view->setClipsToBounds(corners != 0);
    }
}
