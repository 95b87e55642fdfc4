/*
 * Builds a modal alert card with an optional title, a scrolling message and a bar of one or two
 * buttons, and carries it from creation to dismissal. The initWith functions all end in make,
 * which stores the texts, creates the subviews through lazy getters and measures the card. Showing
 * puts the card in a dimming container, and layoutSubviews places the parts with the same
 * measurements. A tap goes to a stored block or to the delegate, depending on callBackType_, and
 * then normally closes the card.
 */
#include "JQUI/Popup/JQAlertView.h"

#include <algorithm>
#include <limits>

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQUI/Views/JQButton.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "LWCommonUtility/UIView+LWFrame.h"

// These names must equal the strings passed to addTarget. They have no colon because the methods
// take no sender.
OBJC_REGISTER(JQAlertView, [](objc::Class* c) {
    c->addMethod("cancelButtonClicked", &JQAlertView::cancelButtonClicked);
    c->addMethod("enterButtonClicked", &JQAlertView::enterButtonClicked);
    c->addMethod("closeButtonClicked", &JQAlertView::closeButtonClicked);
});

namespace {

constexpr double kLineSpacing = 4.5;

// The card's measuring and its layout both use these helpers and must go on sharing them, or the
// height would no longer fit the parts.
CGFloat cardWidth() { return JQScaledSize(315); }
CGFloat barHeight() { return JQScaledSize(52); }
// A longer message scrolls instead of growing the card: on a screen 667 high the limit is 467.
CGFloat maxMessageHeight() { return jqui::screenBounds().size.height - 200; }

// A bar button that tells the alert when its highlighted state changes, so
// the alert can shade it while it is pressed.
class JQAlertBarButton : public UIButton {
public:
    // Receives the button as an argument, so the callback needs to capture neither the button nor
    // the alert.
    std::function<void(UIButton&)> onStateChange;

protected:
    void kvStateDidChange() override {
        // The base class handles the change first, so the callback acts after the button's own
        // update.
        UIButton::kvStateDidChange();
        if (onStateChange) onStateChange(*this);
    }
};

NSAttributedString withParagraph(const NSAttributedString& text, const NSParagraphStyle& style) {
    NSMutableAttributedString copy(text);
    // Only the paragraph style is filled in, and it is laid over the whole text, replacing
    // paragraph styles the caller had set on parts of it.
    NSAttributes attributes;
    attributes.paragraphStyle = style;
    copy.addAttributes(attributes, NSMakeRange(0, copy.length()));
    return copy;
}

NSParagraphStyle lineSpaced(NSTextAlignment alignment) {
    NSParagraphStyle style;
    style.lineSpacing = kLineSpacing;
    style.alignment = alignment;
    return style;
}

}  // namespace

JQAlertView::JQAlertView() = default;
JQAlertView::~JQAlertView() = default;

// ==================================================================== creation

std::shared_ptr<JQAlertView> JQAlertView::make(uint64_t callBackType, bool storeTitle, OptString title,
                                               OptString noticeInfo, OptString cancelTitle,
                                               JQAlertViewBlock cancelBlock, OptString enterTitle,
                                               JQAlertViewBlock enterBlock) {
    // The alert must be owned by a shared_ptr before loadSubviews runs, because the bar buttons
    // ask for shared_from_this when they take it as target.
    auto alert = std::make_shared<JQAlertView>();
    alert->callBackType_ = callBackType;
    // Type 1 answers through the blocks and type 0 through the delegate, so blocks are kept for
    // type 1 only.
    if (callBackType == 1) {
        alert->cancelBlock_ = std::move(cancelBlock);
        alert->enterBlock_ = std::move(enterBlock);
    }
    alert->setBackgroundColor(JQStylePaletteColor("white"));
    alert->setClipsToBounds(true);
    alert->layer()->setCornerRadius(4);
    if (storeTitle) alert->title_ = std::move(title);
    alert->noticeInfo_ = std::move(noticeInfo);
    alert->cancelTitle_ = std::move(cancelTitle);
    alert->enterTitle_ = std::move(enterTitle);
    // Has to follow the assignments above: the getters copy title, message and button texts into
    // the views when they first create them, and do not read them again. Measuring comes after
    // that because it needs the finished message label.
    alert->loadSubviews();
    alert->initSelfFrame();
    return alert;
}

std::shared_ptr<JQAlertView> JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
    OptString title, OptString noticeInfo, OptString cancelTitle, JQAlertViewBlock cancelBlock, OptString enterTitle,
    JQAlertViewBlock enterBlock) {
    return make(1, true, std::move(title), std::move(noticeInfo), std::move(cancelTitle), std::move(cancelBlock),
                std::move(enterTitle), std::move(enterBlock));
}

std::shared_ptr<JQAlertView>
JQAlertView::initWithTitleNoticeInfoNoticeInfoCenterCancelTitleCanceBlockEnterTitleEnterBlock(
    OptString title, OptString noticeInfo, bool /*noticeInfoCenter*/, OptString cancelTitle,
    JQAlertViewBlock cancelBlock, OptString enterTitle, JQAlertViewBlock enterBlock) {
    auto alert = initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::move(title), std::move(noticeInfo), std::move(cancelTitle), std::move(cancelBlock),
        std::move(enterTitle), std::move(enterBlock));
    // Replaces the left alignment that a titled alert gives its message. It can run after make
    // because setTextAlignment rebuilds the text and measures the card again.
    alert->setTextAlignment(NSTextAlignmentCenter);
    return alert;
}

std::shared_ptr<JQAlertView> JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
    OptString noticeInfo, OptString cancelTitle, JQAlertViewBlock cancelBlock, OptString enterTitle,
    JQAlertViewBlock enterBlock) {
    return make(1, false, std::nullopt, std::move(noticeInfo), std::move(cancelTitle), std::move(cancelBlock),
                std::move(enterTitle), std::move(enterBlock));
}

std::shared_ptr<JQAlertView> JQAlertView::initWithNoticeInfoCancelTitleCanceBlock(OptString noticeInfo,
                                                                                OptString cancelTitle,
                                                                                JQAlertViewBlock cancelBlock) {
    // The absent enter title is what selects the layout with one full-width button; the unused
    // button is still created but gets an empty frame.
    return make(1, false, std::nullopt, std::move(noticeInfo), std::move(cancelTitle), std::move(cancelBlock),
                std::nullopt, nullptr);
}

std::shared_ptr<JQAlertView> JQAlertView::initWithNoticeInfoEnterTitleEnterBlock(OptString noticeInfo,
                                                                               OptString enterTitle,
                                                                               JQAlertViewBlock enterBlock) {
    return make(1, false, std::nullopt, std::move(noticeInfo), std::nullopt, nullptr, std::move(enterTitle),
                std::move(enterBlock));
}

std::shared_ptr<JQAlertView> JQAlertView::initWithTitleNoticeInfoCancelTitleEnterTitle(OptString title,
                                                                                     OptString noticeInfo,
                                                                                     OptString cancelTitle,
                                                                                     OptString enterTitle) {
    // Type 0 with null blocks: the taps of this alert are reported to its delegate.
    return make(0, true, std::move(title), std::move(noticeInfo), std::move(cancelTitle), nullptr,
                std::move(enterTitle), nullptr);
}

std::shared_ptr<JQAlertView> JQAlertView::initWithTitleNoticeInfoEnterTitleCancelTitle(OptString title,
                                                                                     OptString noticeInfo,
                                                                                     OptString enterTitle,
                                                                                     OptString cancelTitle) {
    // Differs from the function it calls only in the order of the two button titles.
    return initWithTitleNoticeInfoCancelTitleEnterTitle(std::move(title), std::move(noticeInfo),
                                                        std::move(cancelTitle), std::move(enterTitle));
}

std::shared_ptr<JQAlertView> JQAlertView::initWithTitleNoticeInfoEnterTitle(OptString title, OptString noticeInfo,
                                                                          OptString enterTitle) {
    return make(0, true, std::move(title), std::move(noticeInfo), std::nullopt, nullptr, std::move(enterTitle),
                nullptr);
}

std::shared_ptr<JQAlertView> JQAlertView::initWithNoticeInfoCancelTitleEnterTitle(OptString noticeInfo,
                                                                                OptString cancelTitle,
                                                                                OptString enterTitle) {
    return make(0, true, std::string(), std::move(noticeInfo), std::move(cancelTitle), nullptr,
                std::move(enterTitle), nullptr);
}

std::shared_ptr<JQAlertView> JQAlertView::initWithNoticeInfoCancelTitle(OptString noticeInfo, OptString cancelTitle) {
    return make(0, true, std::string(), std::move(noticeInfo), std::move(cancelTitle), nullptr, std::nullopt,
                nullptr);
}

std::shared_ptr<JQAlertView> JQAlertView::initWithNoticeInfoEnterTitle(OptString noticeInfo, OptString enterTitle) {
    return make(0, true, std::string(), std::move(noticeInfo), std::nullopt, nullptr, std::move(enterTitle),
                nullptr);
}

// An absent title and an empty one count the same. The answer decides the message's font, colour
// and alignment, the card's height and where the message starts.
bool JQAlertView::hasTitle() const { return title_ && !title_->empty(); }

// ==================================================================== subviews

void JQAlertView::loadSubviews() {
    // Later subviews lie above earlier ones, so the two lines come last to stay visible over the
    // buttons. The close button is not added here, as it belongs to the container.
    addSubview(titleLabel());
    addSubview(noticeInfoContainerScrollView());
    noticeInfoContainerScrollView()->addSubview(noticeInfoLabel());
    addSubview(cancelButton());
    addSubview(enterButton());
    addSubview(horizonLine());
    addSubview(verticalLine());
}

const std::shared_ptr<UILabel>& JQAlertView::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(jqui::fontWithCode("16_regular"));
        titleLabel_->setTextColor(JQStylePaletteColor("black"));
        titleLabel_->setNumberOfLines(1);
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        // Read once, at creation; a later change of title_ does not reach the label by itself.
        titleLabel_->setText(title_.value_or(""));
    }
    return titleLabel_;
}

const std::shared_ptr<UIScrollView>& JQAlertView::noticeInfoContainerScrollView() {
    if (!noticeInfoContainerScrollView_) noticeInfoContainerScrollView_ = std::make_shared<UIScrollView>();
    return noticeInfoContainerScrollView_;
}

const std::shared_ptr<UILabel>& JQAlertView::noticeInfoLabel() {
    if (!noticeInfoLabel_) {
        noticeInfoLabel_ = std::make_shared<UILabel>();
        NSTextAlignment alignment;
        if (hasTitle()) {
            noticeInfoLabel_->setFont(jqui::fontWithCode("14_regular"));
            noticeInfoLabel_->setTextColor(JQStylePaletteColor("gray2"));
            alignment = NSTextAlignmentLeft;
        } else {
            noticeInfoLabel_->setFont(jqui::fontWithCode("16_regular"));
            noticeInfoLabel_->setTextColor(JQStylePaletteColor("black"));
            alignment = NSTextAlignmentCenter;
        }
        noticeInfoLabel_->setTextAlignment(alignment);
        // Zero lifts the line limit, so the message wraps to whatever height it needs.
        noticeInfoLabel_->setNumberOfLines(0);
        if (noticeInfo_) {
            noticeInfoLabel_->setAttributedText(withParagraph(NSAttributedString(*noticeInfo_), lineSpaced(alignment)));
            // Remembered so that a later setParagraphSpacing rebuilds the text with the alignment
            // it already has. Without a message the label stays empty and the field keeps its
            // earlier value.
            textAlignment_ = alignment;
        }
    }
    return noticeInfoLabel_;
}

namespace {

std::shared_ptr<UIButton> makeBarButton(JQAlertView* alert, const OptString& title, const std::string& colorCode,
                                        const SEL& action) {
    auto button = std::make_shared<JQAlertBarButton>();
    button->setTitle(title.value_or(""), UIControlStateNormal);
    button->setTitleColor(JQStylePaletteColor(colorCode), UIControlStateNormal);
    button->titleLabel()->setFont(jqui::fontWithCode("14_regular"));
    button->setBackgroundImage(UIImage_imageWithColor(jqui::hexColor(0xF9F9F9)), UIControlStateHighlighted);
    button->addTarget(alert->shared_from_this(), action, UIControlEventTouchUpInside);
    // The observer does not keep the alert.
    button->onStateChange = [](UIButton& b) {
        b.setBackgroundColor(b.isHighlighted() ? jqui::hexColor(0xF2F2F2) : JQStylePaletteColor("white"));
    };
    // The callback runs only on a state change, so the resting colour has to be set once by hand.
    button->setBackgroundColor(JQStylePaletteColor("white"));
    return button;
}

}  // namespace

const std::shared_ptr<UIButton>& JQAlertView::cancelButton() {
    if (!cancelButton_) cancelButton_ = makeBarButton(this, cancelTitle_, "black", "cancelButtonClicked");
    return cancelButton_;
}

const std::shared_ptr<UIButton>& JQAlertView::enterButton() {
    if (!enterButton_) enterButton_ = makeBarButton(this, enterTitle_, "red", "enterButtonClicked");
    return enterButton_;
}

const std::shared_ptr<UIView>& JQAlertView::horizonLine() {
    if (!horizonLine_) horizonLine_ = jqui::lineView();
    return horizonLine_;
}

const std::shared_ptr<UIView>& JQAlertView::verticalLine() {
    if (!verticalLine_) verticalLine_ = jqui::lineView();
    return verticalLine_;
}

const std::shared_ptr<JQButton>& JQAlertView::closeBtn() {
    if (!closeBtn_) {
        closeBtn_ = std::make_shared<JQButton>();
        setCustomTouchInset(*closeBtn_, UIEdgeInsetsMake(8, 8, 8, 8));
        closeBtn_->setImage(UIImage_jq_imageNamed("share_share_icon_delete_nor", "JQUI"), UIControlStateNormal);
        closeBtn_->setImage(UIImage_jq_imageNamed("share_share_icon_delete_sel", "JQUI"), UIControlStateHighlighted);
        closeBtn_->addTarget(shared_from_this(), "closeButtonClicked", UIControlEventTouchUpInside);
        // Starts hidden, so adding it to the container in showAtLevel shows nothing until someone
        // unhides it.
        closeBtn_->setHidden(true);
    }
    return closeBtn_;
}

// ==================================================================== size and layout

void JQAlertView::initSelfFrame() {
    const CGFloat W = cardWidth();
    auto label = noticeInfoLabel();
    // Fits the message to the card less 25 on each side, with no limit on height; the limit is
    // applied in the sum below.
    const CGSize fitted = label->sizeThatFits(CGSizeMake(W - 50, std::numeric_limits<CGFloat>::max()));
    const CGFloat h = fitted.height;
    // If scaling leaves the numbers as they are, a message 100 high gives 52 + 21 + 100 + 60 = 233
    // with a title and 52 + 100 + 52 = 204 without. In the second case layoutSubviews centres the
    // message above the bar, leaving 26 over and under it.
    const CGFloat height =
        barHeight() + (hasTitle() ? 21 : 0) + std::min(h, maxMessageHeight()) + (hasTitle() ? 60 : 52);
    // Puts the card back at the origin as well as resizing it, so this belongs before show, which
    // does the centring.
    setFrame(CGRectMake(0, 0, W, height));
}

void JQAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat W = cardWidth();
    const CGFloat B = barHeight();
    const CGFloat width = lw_width(*this);
    const CGFloat H = lw_height(*this);
    const CGFloat px = jqui::hairline();

    auto title = titleLabel();
    // Only the height of this fit is kept. The width is then set to the card less 30 on each side,
    // which bounds a long title to one line.
    title->sizeToFit();
    lw_setWidth(*title, width - 60);
    lw_setX(*title, 30);
    lw_setY(*title, 28);

    auto label = noticeInfoLabel();
    // The same measurement as in initSelfFrame. Were the two to differ, the message would no
    // longer fill the space reserved for it.
    const CGSize fitted = label->sizeThatFits(CGSizeMake(W - 50, std::numeric_limits<CGFloat>::max()));
    label->setFrame(CGRectMake(0, 0, fitted.width, fitted.height));

    auto scroll = noticeInfoContainerScrollView();
    lw_setSize(*scroll, fitted);
    // The view is capped while its content keeps the full height, and the difference scrolls: with
    // a limit of 467, a message 600 high leaves 133 to scroll.
    lw_setHeight(*scroll, std::min(fitted.height, maxMessageHeight()));
    scroll->setContentSize(fitted);
    lw_setMiddleX(*scroll, width / 2);
    // With a title 21 high the message starts at 28 + 21 + 11 = 60. Without one it is centred in
    // the space above the button bar.
    lw_setY(*scroll, hasTitle() ? lw_bottom(*title) + 11 : (H - B - lw_height(*scroll)) / 2);
    lw_ceilFrameXY(*scroll);

    auto cancel = cancelButton();
    auto enter = enterButton();
    auto vline = verticalLine();
    // The choice rests on whether a title was given, not on its text, so an empty string still
    // counts as a button. Two titles, or none, lead to the last branch, where a card 315 wide
    // gives each button 157.5.
    if (cancelTitle_ && !enterTitle_) {
        cancel->setTitleColor(JQStylePaletteColor("black"), UIControlStateNormal);
        cancel->setFrame(CGRectMake(0, H - B, width, B));
        enter->setFrame(CGRectZero);
        vline->setFrame(CGRectZero);
    } else if (enterTitle_ && !cancelTitle_) {
        enter->setTitleColor(JQStylePaletteColor("red"), UIControlStateNormal);
        enter->setFrame(CGRectMake(0, H - B, width, B));
        cancel->setFrame(CGRectZero);
        vline->setFrame(CGRectZero);
    } else {
        cancel->setFrame(CGRectMake(0, H - B, width / 2, B));
        enter->setFrame(CGRectMake(width / 2, H - B, width / 2, B));
        vline->setFrame(CGRectMake(lw_x(*enter), H - B, px, B));
    }
    // Must follow the branches above, since the one with only an enter button sets its colour back
    // to red on each layout pass.
    if (enterBtnFinalColor_) enter->setTitleColor(*enterBtnFinalColor_, UIControlStateNormal);

    horizonLine()->setFrame(CGRectMake(0, H - B - px, width, px));

    // Tests the field instead of calling the getter, so that layout does not create the button.
    if (closeBtn_) {
        // These are container coordinates, because the button is the card's sibling. On a screen
        // 375 wide it starts at x 171.5, which centres its 32 points, and it hangs 40 below the
        // card.
        closeBtn_->setFrame(CGRectMake(jqui::screenBounds().size.width / 2 - 16, lw_bottom(*this) + 40, 32, 32));
    }
}

// ==================================================================== showing

void JQAlertView::show() { showAtLevel(JQPopupLevelAlert, true); }

// Passing false selects the container call that takes an explicit level; otherwise both ways of
// showing are alike.
void JQAlertView::showWithLevel(double level) { showAtLevel(level, false); }

void JQAlertView::showAtLevel(double level, bool defaultCall) {
    auto self = std::static_pointer_cast<JQAlertView>(shared_from_this());
    if (auto holder = superview()) {
        // Shown again while on screen: the old dimming layer goes with it
        // rather than staying behind empty.
        if (std::dynamic_pointer_cast<JQAlertContainerView>(holder)) dismiss();
        // Still needed after dismiss, which takes the container off the screen but leaves the card
        // inside it. If the holder was an ordinary view, this is the only step and that view
        // stays.
        removeFromSuperview();
    }
    jqui::endEditingOnTopMostController();
    // Both calls centre by frame, so they rely on the size set by initSelfFrame. The null tap
    // block means that touching the dimmed area does nothing.
    std::shared_ptr<JQAlertContainerView> container =
        defaultCall ? JQAlertContainerView::showWithViewAndTapBlock(self, nullptr)
                    : JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(self, nullptr, false, level);
    // Also assigned after a refusal, when the container is null, so no earlier container is left
    // recorded.
    superWindow_ = container;
    if (container) {
        // Goes into the container because the card clips its subviews and this button lies below
        // the card's edge. The layout request follows because layoutSubviews is what gives the
        // button its frame.
        container->addSubview(closeBtn());
        setNeedsLayout();
    }
}

void JQAlertView::dismiss() { JQRemovePopupContainer(*this); }

// ==================================================================== taps

void JQAlertView::cancelButtonClicked() {
    // Keeps the alert alive to the last line, even if the callback drops the final outside
    // reference.
    auto keep = shared_from_this();
    if (callBackType_ == 1) {
        if (cancelBlock_) {
            // Calls a copy, so the block may be replaced or cleared on the alert while it runs.
            JQAlertViewBlock block = cancelBlock_;
            block(*this);
        }
    } else if (callBackType_ == 0) {
        if (auto d = delegate()) d->cancelClicked(this);
    }
    // Read after the callback, so the callback can still set the flag to keep this card open. With
    // the flag set, closing is up to the caller.
    if (!dontCallDefaultDismissWhenClick_) dismiss();
}

void JQAlertView::enterButtonClicked() {
    auto keep = shared_from_this();
    // Follows the same path as the cancel button: block or delegate first, then dismissal, with
    // missing receivers skipped.
    if (callBackType_ == 1) {
        if (enterBlock_) {
            JQAlertViewBlock block = enterBlock_;
            block(*this);
        }
    } else if (callBackType_ == 0) {
        if (auto d = delegate()) d->enterClicked(this);
    }
    if (!dontCallDefaultDismissWhenClick_) dismiss();
}

// Closes without telling block or delegate, and does not consult the flag that can keep the card
// open after the other two buttons.
void JQAlertView::closeButtonClicked() { dismiss(); }

// ==================================================================== message changes

bool JQAlertView::labelHasText() { return !noticeInfoLabel()->text().empty(); }

void JQAlertView::resetNoticeInfoForLogin(const NSAttributedString& text) {
    titleLabel()->setTextColor(JQStylePaletteColor("gray1"));
    titleLabel()->setFont(jqui::fontWithCode("16_regular"));
    noticeInfoLabel()->setTextColor(JQStylePaletteColor("gray1"));
    // Chosen afresh from the title, so an alignment set earlier is replaced. Unlike the other
    // message changes, this one also works on an alert that has no message yet.
    const NSTextAlignment alignment = hasTitle() ? NSTextAlignmentLeft : NSTextAlignmentCenter;
    noticeInfoLabel()->setAttributedText(withParagraph(text, lineSpaced(alignment)));
    textAlignment_ = alignment;
    initSelfFrame();
}

void JQAlertView::resetNoticeInfoWithAttribute(const NSAttributedString& text) {
    // An alert without a message stays without one.
    if (!labelHasText()) return;
    // The card keeps its size here; resetNoticeInfoWithAttributeRefitFrame is the variant that
    // measures again.
    noticeInfoLabel()->setAttributedText(withParagraph(text, lineSpaced(NSTextAlignmentNatural)));
}

void JQAlertView::resetNoticeInfoWithAttributeRefitFrame(const NSAttributedString& text) {
    if (!labelHasText()) return;
    // The text is used exactly as given, without the usual line spacing, so its paragraph style is
    // the caller's business.
    noticeInfoLabel()->setAttributedText(text);
    initSelfFrame();
}

void JQAlertView::rebuildMessage(NSTextAlignment alignment, std::optional<double> paragraphSpacing) {
    NSParagraphStyle style = lineSpaced(alignment);
    if (paragraphSpacing) style.paragraphSpacing = *paragraphSpacing;
    NSAttributes attributes;
    attributes.paragraphStyle = style;
    // Starts again from the plain characters, so colours and fonts that an attributed text gave to
    // single parts are lost. Apply such a text after changing alignment or spacing.
    noticeInfoLabel()->setAttributedText(NSAttributedString(noticeInfoLabel()->text(), attributes));
}

void JQAlertView::setTextAlignment(NSTextAlignment alignment) {
    // Stored even when there is no message, so that a later setParagraphSpacing can use it.
    textAlignment_ = alignment;
    if (!labelHasText()) return;
    noticeInfoLabel()->setTextAlignment(alignment);
    // No paragraph spacing is passed on, so set the alignment first and the spacing second when
    // both are wanted.
    rebuildMessage(alignment, std::nullopt);
    initSelfFrame();
}

void JQAlertView::setParagraphSpacing(double spacing) {
    paragraphSpacing_ = spacing;
    if (!labelHasText()) return;
    // Uses the remembered alignment, so changing the spacing does not move the text sideways. The
    // card is measured again because the spacing changes the message's height.
    rebuildMessage(textAlignment_, spacing);
    initSelfFrame();
}

void JQAlertView::setEnterTextColor(const UIColor& color) {
    // Goes through the getter, so the button exists whatever the call order. Only the button is
    // changed; enterBtnFinalColor_ stays as it was.
    enterButton()->setTitleColor(color, UIControlStateNormal);
}
