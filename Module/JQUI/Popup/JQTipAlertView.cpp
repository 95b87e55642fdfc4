/*
 * Builds the card in setUp and measures it again in show. The init method makes the object and
 * then calls setUp, which creates the subviews, ties them into one chain of constraints from top
 * to bottom and fills in the texts. show adds up the same chain by hand to get the card's height,
 * so the two have to agree. The vertical divider stands outside the constraints and is placed by
 * layoutSubviews.
 */
#include "JQUI/Popup/JQTipAlertView.h"

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQUI/Views/JQButton.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "UIKit/KVLayout.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "LWCommonUtility/UIView+LWFrame.h"

// These names have to match the strings setUp passes to addTarget; the compiler does not compare
// them.
OBJC_REGISTER(JQTipAlertView, [](objc::Class* c) {
    c->addMethod("sureButtonDidClick:", &JQTipAlertView::sureButtonDidClick);
    c->addMethod("cancelButtonDidClick:", &JQTipAlertView::cancelButtonDidClick);
});

namespace {

constexpr CGFloat kButtonHeight = 49;
constexpr CGFloat kLineHeight = 0.5;

// The card is the screen's width less 60, so this limit leaves 15 points on either side: on a
// 375-point screen, 285 points of text in a 315-point card. setUp and show share it so that the
// measured height fits the wrapping.
CGFloat maxTextWidth() { return jqui::screenBounds().size.width - 90; }

std::shared_ptr<JQButton> makeButton(const std::string& colorCode) {
    auto button = std::make_shared<JQButton>();
    button->titleLabel()->setFont(jqui::fontWithCode("14_regular"));
    button->setTitleColor(JQStylePaletteColor(colorCode), UIControlStateNormal);
    button->setBackgroundImage(UIImage_imageWithColor(jqui::hexColor(0xF9F9F9)), UIControlStateHighlighted);
    return button;
}

}  // namespace

JQTipAlertView::JQTipAlertView() = default;

std::shared_ptr<JQTipAlertView> JQTipAlertView::initWithTitleContentButtonTitleCancelTitle(
    const std::string& title, const std::string& content, const std::string& buttonTitle,
    const std::string& cancelTitle) {
    // setUp calls shared_from_this, which needs a shared_ptr owner, so it cannot run in the
    // constructor. A card made with the bare constructor has null labels, which show would
    // dereference.
    auto tip = std::make_shared<JQTipAlertView>();
    tip->setUp(title, content, buttonTitle, cancelTitle);
    return tip;
}

void JQTipAlertView::setUp(const std::string& title, const std::string& content, const std::string& buttonTitle,
                           const std::string& cancelTitle) {
    tittleLabel_ = std::make_shared<UILabel>();
    tittleLabel_->setFont(jqui::fontWithCode("16_regular"));
    tittleLabel_->setTextColor(JQStylePaletteColor("gray1"));
    tittleLabel_->setNumberOfLines(1);
    tittleLabel_->setPreferredMaxLayoutWidth(maxTextWidth());

    contentLabel_ = std::make_shared<UILabel>();
    contentLabel_->setFont(jqui::fontWithCode("14_regular"));
    contentLabel_->setTextColor(JQStylePaletteColor("gray1"));
    contentLabel_->setNumberOfLines(2);
    contentLabel_->setPreferredMaxLayoutWidth(maxTextWidth());

    line_ = jqui::lineView();
    sureButton_ = makeButton("brand");
    sureButton_->addTarget(shared_from_this(), "sureButtonDidClick:", UIControlEventTouchUpInside);
    cancelButton_ = makeButton("gray1");
    cancelButton_->addTarget(shared_from_this(), "cancelButtonDidClick:", UIControlEventTouchUpInside);
    verticalLine_ = jqui::lineView();

    addSubview(tittleLabel_);
    addSubview(contentLabel_);
    addSubview(line_);
    addSubview(sureButton_);
    addSubview(cancelButton_);
    addSubview(verticalLine_);

    UIView* card = this;
    const CGFloat maxWidth = maxTextWidth();
    KVLayout::update(tittleLabel_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::top(card)).offset(40);
        m.centerX.equalTo(KVLayout::centerX(card));
        m.width.lessThanOrEqualTo(maxWidth);
    });
    KVLayout::update(contentLabel_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(tittleLabel_)).offset(8);
        m.centerX.equalTo(KVLayout::centerX(card));
        m.width.lessThanOrEqualTo(maxWidth);
    });
    KVLayout::update(line_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(contentLabel_)).offset(32);
        m.left.equalTo(KVLayout::left(card));
        m.width.equalTo(KVLayout::width(card));
        m.height.equalTo(kLineHeight);
    });
    KVLayout::update(cancelButton_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(line_));
        m.left.equalTo(KVLayout::left(card));
        m.width.equalTo(KVLayout::width(card)).multipliedBy(0.5);
        m.height.equalTo(kButtonHeight);
        m.bottom.equalTo(KVLayout::bottom(card));
    });
    KVLayout::update(sureButton_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(line_));
        // The right button gives up half a point for the divider. In a 315-point card, cancel
        // covers 0 to 157.5, and sure starts at 158, is 157 wide and ends at 315.
        m.left.equalTo(KVLayout::right(cancelButton_)).offset(0.5);
        m.width.equalTo(KVLayout::width(card)).multipliedBy(0.5).offset(-0.5);
        m.height.equalTo(kButtonHeight);
        m.bottom.equalTo(KVLayout::bottom(card));
    });

    tittleLabel_->setText(title);
    contentLabel_->setText(content);
    sureButton_->setTitle(buttonTitle, UIControlStateNormal);
    cancelButton_->setTitle(cancelTitle, UIControlStateNormal);

    layer()->setCornerRadius(4);
    setClipsToBounds(true);
    setBackgroundColor(JQStylePaletteColor("white"));
}

void JQTipAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    // Fills the half-point gap between the buttons. The position is read from the frames of line_
    // and sureButton_, so it is worked out again on each layout pass.
    verticalLine_->setFrame(CGRectMake(lw_width(*this) / 2, lw_bottom(*line_), kLineHeight, lw_height(*sureButton_)));
}

void JQTipAlertView::show() {
    // The compressed fitting height of the constraint chain: the title, the
    // content (two lines at most), the gaps, the hairline and the buttons.
    const CGFloat maxWidth = maxTextWidth();
    const CGFloat titleHeight = tittleLabel_->sizeThatFits(CGSizeMake(maxWidth, 0)).height;
    const CGFloat contentHeight = contentLabel_->sizeThatFits(CGSizeMake(maxWidth, 0)).height;
    // These terms repeat the offsets in setUp, so a changed gap has to change here too. With a
    // title 20 high and a content 34 high: 40 + 20 + 8 + 34 + 32 + 0.5 + 49 = 183.5.
    const CGFloat height = 40 + titleHeight + 8 + contentHeight + 32 + kLineHeight + kButtonHeight;
    lw_setSize(*this, CGSizeMake(jqui::screenBounds().size.width - 60, height));

    std::weak_ptr<JQTipAlertView> weakSelf = std::static_pointer_cast<JQTipAlertView>(shared_from_this());
    JQAlertContainerView::showWithViewAndTapBlock(std::static_pointer_cast<UIView>(shared_from_this()), [weakSelf] {
        if (auto self = weakSelf.lock()) self->hide();
    });
}

void JQTipAlertView::hide() { JQRemovePopupContainer(*this); }

// Does nothing when no delegate is set or it has been destroyed; the locked pointer keeps the
// delegate alive during the call.
void JQTipAlertView::sureButtonDidClick(const id&) {
    if (auto d = delegate()) d->tipAlertViewDidTapButton(this);
}

void JQTipAlertView::cancelButtonDidClick(const id&) {
    if (auto d = delegate()) d->tipAlertViewDidTapCancelButton(this);
}
