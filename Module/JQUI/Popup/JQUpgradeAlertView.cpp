/*
 * Builds a card whose frame is fixed before it is shown. The init method estimates the message's
 * lines, turns them into a height, creates the subviews and then ties them together;
 * makeConstraints relies on that order, because it reads both the subviews and the card's bounds.
 * The two buttons share buttonTapped and differ by tag. A tap runs the handler first and hides the
 * card afterwards.
 */
#include "JQUI/Popup/JQUpgradeAlertView.h"

#include <algorithm>

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQUI/Views/JQButton.h"
#include "JQDeviceKit/JQDeviceKit.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQUI/Views/JQReadOnlyTextView.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "UIKit/KVLayout.h"
#include "Foundation/NSString.h"
#include "JQFoundation/UIImage+JQColor.h"

OBJC_REGISTER(JQUpgradeAlertView, [](objc::Class* c) { c->addMethod("buttonTapped:", &JQUpgradeAlertView::buttonTapped); });

namespace {

constexpr int64_t kMaxLines = 7;
// The literal 153 in the init method's height already contains these 52 points, so the two have to
// change together.
constexpr CGFloat kButtonHeight = 52;

// The range 0x0A to 0x0D takes in LF, VT, FF and CR; the others are NEL and Unicode's line and
// paragraph separators.
bool isNewline(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

}  // namespace

JQUpgradeAlertView::JQUpgradeAlertView() = default;

int64_t JQUpgradeAlertView::numberOfLinesInString(const std::optional<std::string>& message) {
    if (!message) return 0;
    auto kit = JQDeviceKit::sharedManager();
    // The wrap width is a guess by device class, not a measurement with the font; a device without
    // a branch of its own gets 21.
    int64_t perLine = 21;
    if (kit->is_iphone4() || kit->is_iphone5()) perLine = 14;
    else if (kit->is_iphone6()) perLine = 18;

    int64_t lines = 0;
    int64_t pieceLength = 0;
    // Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    for (char16_t c : NSStringToUTF16(*message)) {
        if (isNewline(c)) {
            // With 18 per line, a piece of 40 gives 40 / 18 + 1 = 3 and a piece of 18 gives 2. An
            // empty piece still counts as one line, so blank lines add height.
            lines += pieceLength / perLine + 1;
            pieceLength = 0;
        } else {
            ++pieceLength;
        }
    }
    // The last piece has no newline after it and is added here, which also makes an empty message
    // one line.
    return lines + pieceLength / perLine + 1;
}

std::shared_ptr<JQUpgradeAlertView> JQUpgradeAlertView::initWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
    const std::string& title, const std::string& version, const std::optional<std::string>& message,
    const std::string& cancelButtonTitle, const std::string& otherButtonTitle, Handler handler) {
    auto alert = std::make_shared<JQUpgradeAlertView>();
    const int64_t n = std::min(numberOfLinesInString(message), kMaxLines);
    const CGFloat height = 14.0 * n + 153 + (6.0 * n - 6);
    alert->setFrame(CGRectMake(0, 0, jqui::screenBounds().size.width - 60, height));
    alert->setBackgroundColor(JQStylePaletteColor("white"));
    alert->layer()->setCornerRadius(4);
    alert->setClipsToBounds(true);
    alert->buttonTappdeHandler_ = std::move(handler);
    // Has to follow make_shared, because the buttons take their target from shared_from_this.
    alert->loadSubviewsWithTitleVersionMessageCancelButtonTitleOtherButtonTitles(title, version, message,
                                                                               cancelButtonTitle, otherButtonTitle);
    alert->makeConstraints();
    return alert;
}

std::shared_ptr<JQUpgradeAlertView>
JQUpgradeAlertView::showAlertViewWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
    const std::string& title, const std::string& version, const std::optional<std::string>& message,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles, Handler handler) {
    // An empty list still gives a card with two buttons, the second with an empty title.
    auto alert = initWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
        title, version, message, cancelButtonTitle, otherButtonTitles.empty() ? std::string() : otherButtonTitles.front(),
        std::move(handler));
    alert->show();
    return alert;
}

void JQUpgradeAlertView::loadSubviewsWithTitleVersionMessageCancelButtonTitleOtherButtonTitles(
    const std::string& title, const std::string& version, const std::optional<std::string>& message,
    const std::string& cancelButtonTitle, const std::string& otherButtonTitle) {
    titleContainer_ = std::make_shared<UIView>();
    titleContainer_->setBackgroundColor(JQStylePaletteColor("white"));
    addSubview(titleContainer_);

    topSeparatorLine_ = jqui::lineView();
    addSubview(topSeparatorLine_);

    messageContainer_ = std::make_shared<UIView>();
    messageContainer_->setBackgroundColor(JQStylePaletteColor("white"));
    addSubview(messageContainer_);

    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setText(title);
    titleLabel_->setFont(jqui::fontWithCode("16_regular"));
    titleLabel_->setTextColor(JQStylePaletteColor("gray1"));
    titleContainer_->addSubview(titleLabel_);

    versionLabel_ = std::make_shared<UILabel>();
    versionLabel_->setText(version);
    versionLabel_->setFont(jqui::fontWithCode("16_regular"));
    versionLabel_->setTextColor(JQStylePaletteColor("gray1"));
    titleContainer_->addSubview(versionLabel_);

    messageTextView_ = std::make_shared<JQReadOnlyTextView>();
    messageTextView_->setEditable(false);
    const UIFont font = jqui::fontWithCode("14_regular");
    messageTextView_->setFont(font);
    messageTextView_->setTextColor(JQStylePaletteColor("gray1"));
    messageTextView_->setShowsVerticalScrollIndicator(false);
    messageTextView_->setContentInset(UIEdgeInsetsMake(-10, -5, 0, 0));
    NSAttributes attributes;
    // An attributed string carries its own font, so the one set on the view is repeated here;
    // without it the text would fall back to a default font.
    attributes.font = font;
    NSParagraphStyle style;
    style.lineSpacing = 3;
    attributes.paragraphStyle = style;
    messageTextView_->setAttributedText(NSAttributedString(message.value_or(""), attributes));
    messageContainer_->addSubview(messageTextView_);

    bottomHorizonLine_ = jqui::lineView();
    addSubview(bottomHorizonLine_);
    bottomVerticalLine_ = jqui::lineView();
    addSubview(bottomVerticalLine_);

    // The tag is what the handler receives, so 0 and 1 are part of the contract with callers. The
    // button is also added to the card here, before makeConstraints refers to it.
    auto makeButton = [this](const std::string& colorCode, long tag, const std::string& buttonTitle) {
        auto button = JQButton::jq_GrayFillButton(JQStylePaletteColor(colorCode));
        button->setTag(tag);
        button->titleLabel()->setFont(jqui::fontWithCode("15_regular"));
        button->setTitle(buttonTitle, UIControlStateNormal);
        button->addTarget(shared_from_this(), "buttonTapped:", UIControlEventTouchUpInside);
        button->setBackgroundImage(UIImage_imageWithColor(jqui::hexColor(0xF9F9F9)), UIControlStateHighlighted);
        addSubview(button);
        return button;
    };
    cancelButton_ = makeButton("gray1", 0, cancelButtonTitle);
    otherButton_ = makeButton("brand", 1, otherButtonTitle);
}

void JQUpgradeAlertView::makeConstraints() {
    UIView* card = this;
    const CGFloat px = jqui::hairline();
    KVLayout::make(titleContainer_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::top(card));
        m.left.equalTo(KVLayout::left(card));
        m.right.equalTo(KVLayout::right(card));
        m.height.equalTo(60);
    });
    // The title alone is centred and the version follows to its right, so the pair as a whole sits
    // right of centre.
    KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) { m.center.equalToSuperview(); });
    KVLayout::make(versionLabel_, [&](KVConstraintMaker& m) {
        m.left.equalTo(KVLayout::right(titleLabel_)).offset(20);
        m.centerY.equalTo(KVLayout::centerY(titleLabel_));
    });
    KVLayout::make(topSeparatorLine_, [&](KVConstraintMaker& m) {
        m.left.equalTo(KVLayout::left(card)).offset(30);
        m.right.equalTo(KVLayout::right(card)).offset(-30);
        m.top.equalTo(KVLayout::bottom(titleContainer_));
        m.height.equalTo(px);
    });
    // This area has no height of its own and takes what is left between the header and the button
    // bar. With a height of 247 and half-point hairlines it runs from 80.5 to 174.5, which is 94
    // points: five lines of 14 and four spaces of 6.
    KVLayout::make(messageContainer_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(topSeparatorLine_)).offset(20);
        m.bottom.equalTo(KVLayout::top(bottomHorizonLine_)).offset(-20);
        m.left.equalTo(KVLayout::left(card)).offset(30);
        m.right.equalTo(KVLayout::right(card)).offset(-12.5);
    });
    KVLayout::make(messageTextView_, [&](KVConstraintMaker& m) {
        m.size.equalToSuperview();
        m.center.equalToSuperview();
    });
    // The hairline sits 20 points under the message area and right on top of
    // the 52-point button bar; the bar's side is what pins it to the card.
    KVLayout::make(bottomHorizonLine_, [&](KVConstraintMaker& m) {
        m.bottom.equalTo(KVLayout::bottom(card)).offset(-kButtonHeight);
        m.left.equalTo(KVLayout::left(card));
        m.right.equalTo(KVLayout::right(card));
        m.height.equalTo(px);
    });
    // Placed where its constraints put it, so that the message area, solved
    // before it, sees its final position from the first round.
    bottomHorizonLine_->setFrame(
        CGRectMake(0, bounds().size.height - kButtonHeight - px, bounds().size.width, px));
    KVLayout::make(bottomVerticalLine_, [&](KVConstraintMaker& m) {
        m.centerX.equalTo(KVLayout::centerX(card));
        m.top.equalTo(KVLayout::bottom(bottomHorizonLine_));
        m.height.equalTo(kButtonHeight);
        m.width.equalTo(px);
    });
    KVLayout::make(cancelButton_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(bottomHorizonLine_));
        m.left.equalTo(KVLayout::left(card));
        m.bottom.equalTo(KVLayout::bottom(card));
        m.right.equalTo(KVLayout::left(bottomVerticalLine_));
        m.height.equalTo(KVLayout::height(bottomVerticalLine_));
    });
    KVLayout::make(otherButton_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(bottomHorizonLine_));
        m.left.equalTo(KVLayout::right(bottomVerticalLine_));
        m.right.equalTo(KVLayout::right(card));
        m.bottom.equalTo(KVLayout::bottom(card));
        m.height.equalTo(KVLayout::height(bottomVerticalLine_));
    });
}

void JQUpgradeAlertView::buttonTapped(const id& sender) {
    // Keeps the card alive to the end of the method, as the handler or hide may drop the last
    // other reference.
    auto keep = shared_from_this();
    const auto* button = dynamic_cast<const UIView*>(sender.get());
    if (buttonTappdeHandler_) {
        // Calls a copy, so a handler that replaces itself through setButtonTappdeHandler does not
        // destroy the function that is running.
        Handler handler = buttonTappdeHandler_;
        // A sender that is null or not a view is reported as 0, the same as cancel.
        handler(*this, button ? button->tag() : 0);
    }
    hide();
}

void JQUpgradeAlertView::show() {
    if (superview()) removeFromSuperview();
    // No tap block is passed, so the card asks for no reaction to taps outside it. Auto layout is
    // off because the card brings its frame from the init method and has no constraints on itself.
    JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(std::static_pointer_cast<UIView>(shared_from_this()),
                                                                      nullptr, false, JQPopupLevelUpgrade);
}

void JQUpgradeAlertView::hide() { JQRemovePopupContainer(*this); }
