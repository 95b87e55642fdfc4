/*
 * Builds and runs a text-entry alert. setUp assembles the view tree once, from subviews that their
 * accessors create on first use. Each edit passes through textViewDidChange, which applies the
 * limit, updates hint and enter button, and stores a new textViewHeight_; layoutSubviews derives
 * the alert's height and the positions below the text box from that value. show places the alert
 * before it opens the keyboard, and keyboardWillShow then lifts it if needed. Both buttons run
 * their callback first and end in dismiss, which clears the text.
 */
#include "JQUI/Popup/JQInputAlertView.h"

#include <limits>

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "JQFoundation/NSObject+JQTypedValue.h"
#include "Foundation/NSString.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "UIKit/UITextField.h"
#include "LWCommonUtility/UIView+LWFrame.h"
#include "UIKit/KVKeyboard.h"

// These strings must match the action names that cancelButton() and enterButton() hand to
// makeButton, since the buttons find their handlers by name.
OBJC_REGISTER(JQInputAlertView, [](objc::Class* c) {
    c->addMethod("cancelButtonClicked", &JQInputAlertView::cancelButtonClicked);
    c->addMethod("enterButtonClicked", &JQInputAlertView::enterButtonClicked);
});

namespace {

// Lengths wrapped in S follow the screen scaling; bare numbers, such as the 10 point side margins,
// stay fixed.
CGFloat S(CGFloat x) { return JQScaledSize(x); }

// The gap the alert keeps above the keyboard.
constexpr CGFloat kKeyboardGap = 15;

}  // namespace

// Builds no subviews: shared_from_this() does not work inside a constructor, so that work waits
// for setUp.
JQInputAlertView::JQInputAlertView() = default;
JQInputAlertView::~JQInputAlertView() = default;

// The argument is unnamed because setUp sets the frame itself. The alert must be owned by a
// shared_ptr before setUp runs, as the text view's delegate, the button targets and the observer
// all use shared_from_this().
std::shared_ptr<JQInputAlertView> JQInputAlertView::initWithFrame(CGRect) {
    auto alert = std::make_shared<JQInputAlertView>();
    alert->setUp();
    return alert;
}

std::shared_ptr<JQInputAlertView> JQInputAlertView::initWithTitleEnterBlockCancelBlock(const std::string& title,
                                                                                     EnterBlock enterBlock,
                                                                                     CancelBlock cancelBlock) {
    auto alert = initWithFrame(CGRectZero);
    alert->titleLabel()->setText(title);
    // Either callback may be empty; the button handlers test for that before calling.
    alert->enterBlock_ = std::move(enterBlock);
    alert->cancelBlock_ = std::move(cancelBlock);
    return alert;
}

void JQInputAlertView::setUp() {
    // Set first, because the frame height on the next line uses it. At a scale of 1 the alert
    // starts 153 + 22 = 175 high.
    textViewHeight_ = S(22);
    setFrame(CGRectMake(0, 0, S(315), S(153) + textViewHeight_));
    layer()->setCornerRadius(4);
    // Cuts subviews at the rounded corners, which matters for the highlighted background of the
    // bottom buttons.
    setClipsToBounds(true);
    setBackgroundColor(JQStylePaletteColor("white"));
    // The largest value acts as no limit, since no text can exceed it.
    maxInputLength_ = std::numeric_limits<uint64_t>::max();
    setEmptyEnterButtonEnable(true);

    addSubview(titleLabel());
    addSubview(textViewContainer());
    // The hint goes in before the text view and so lies beneath it. The text view's clear
    // background lets the hint show through, while touches reach the text view.
    textViewContainer()->addSubview(placeholderLabel());
    textViewContainer()->addSubview(textView());
    addSubview(cancelButton());
    addSubview(enterButton());
    // Added after the buttons so that a highlighted button does not paint over the lines.
    addSubview(horizonLine());
    addSubview(verticalLine());

    // The observer block must not own the alert, or the registration would keep it alive.
    std::weak_ptr<JQInputAlertView> weakSelf = std::static_pointer_cast<JQInputAlertView>(shared_from_this());
    // The center holds the alert weakly, so the registration ends with it.
    NSNotificationCenter::defaultCenter()->addObserver(
        shared_from_this(),
        [weakSelf](const NSNotification& note) {
            if (auto self = weakSelf.lock()) self->keyboardWillShow(note);
        },
        UIKeyboardWillShowNotification, nullptr);
}

// ==================================================================== subviews

const std::shared_ptr<UILabel>& JQInputAlertView::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(jqui::fontWithCode("16_regular"));
        titleLabel_->setTextColor(JQStylePaletteColor("gray1"));
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        // Stays as the title until another is set; setTitle with an empty optional blanks it.
        titleLabel_->setText("提示");
    }
    return titleLabel_;
}

const std::shared_ptr<UIScrollView>& JQInputAlertView::textViewContainer() {
    if (!textViewContainer_) {
        textViewContainer_ = std::make_shared<UIScrollView>();
        // The box grows with the text instead of scrolling.
        textViewContainer_->setScrollEnabled(false);
        textViewContainer_->layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::separatorLine).CGColor());
        textViewContainer_->layer()->setBorderWidth(0.5);
        textViewContainer_->layer()->setCornerRadius(2);
    }
    return textViewContainer_;
}

const std::shared_ptr<UILabel>& JQInputAlertView::placeholderLabel() {
    if (!placeholderLabel_) {
        placeholderLabel_ = std::make_shared<UILabel>();
        placeholderLabel_->setFont(jqui::fontWithCode("14_regular"));
        placeholderLabel_->setTextColor(JQStylePaletteColor("gray2"));
    }
    return placeholderLabel_;
}

const std::shared_ptr<UITextView>& JQInputAlertView::textView() {
    if (!textView_) {
        textView_ = std::make_shared<UITextView>();
        textView_->setBackgroundColor(UIColor::clearColor());
        textView_->setFont(jqui::fontWithCode("14_regular"));
        textView_->setTextColor(JQStylePaletteColor("gray1"));
        textView_->setKeyboardType(UIKeyboardType::Default);
        // The Done key arrives as a newline in the text, which textViewDidChange turns into
        // closing the keyboard.
        textView_->setReturnKeyType(UIReturnKeyType::Done);
        textView_->setDelegate(std::static_pointer_cast<JQInputAlertView>(shared_from_this()));
        textView_->setScrollEnabled(false);
        // Without this, the default padding above and below the text would count in the height
        // measured by sizeThatFits.
        textView_->setTextContainerInset(UIEdgeInsetsZero);
        textView_->setUserInteractionEnabled(true);
    }
    return textView_;
}

namespace {

std::shared_ptr<UIButton> makeButton(const id& target, const std::string& title, const std::string& colorCode,
                                     const SEL& action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitleColor(JQStylePaletteColor(colorCode), UIControlStateNormal);
    button->titleLabel()->setFont(jqui::fontWithCode("14_regular"));
    // UIButton has no background colour per state, so the pressed look is a one-colour image.
    button->setBackgroundImage(UIImage_imageWithColor(jqui::hexColor(0xF9F9F9)), UIControlStateHighlighted);
    button->setTitle(title, UIControlStateNormal);
    button->addTarget(target, action, UIControlEventTouchUpInside);
    return button;
}

}  // namespace

const std::shared_ptr<UIButton>& JQInputAlertView::cancelButton() {
    if (!cancelButton_) cancelButton_ = makeButton(shared_from_this(), "取消", "gray1", "cancelButtonClicked");
    return cancelButton_;
}

const std::shared_ptr<UIButton>& JQInputAlertView::enterButton() {
    if (!enterButton_) {
        enterButton_ = makeButton(shared_from_this(), "确定", "brand", "enterButtonClicked");
        // Only the enter button is ever disabled here, so only it needs this colour.
        enterButton_->setTitleColor(JQStylePaletteColor("gray4"), UIControlStateDisabled);
    }
    return enterButton_;
}

const std::shared_ptr<UIView>& JQInputAlertView::horizonLine() {
    if (!horizonLine_) horizonLine_ = jqui::lineView();
    return horizonLine_;
}

const std::shared_ptr<UIView>& JQInputAlertView::verticalLine() {
    if (!verticalLine_) verticalLine_ = jqui::lineView();
    return verticalLine_;
}

// ==================================================================== setters

void JQInputAlertView::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel()->setText(title_.value_or(""));
}

// An empty optional blanks the button text and does not bring back the default one.
void JQInputAlertView::setEnterTitle(std::optional<std::string> title) {
    enterTitle_ = std::move(title);
    enterButton()->setTitle(enterTitle_.value_or(""), UIControlStateNormal);
}

void JQInputAlertView::setCancelTitle(std::optional<std::string> title) {
    cancelTitle_ = std::move(title);
    cancelButton()->setTitle(cancelTitle_.value_or(""), UIControlStateNormal);
}

void JQInputAlertView::setContent(std::optional<std::string> content) {
    content_ = std::move(content);
    textView()->setText(content_.value_or(""));
    // The has-value test must come first, because the second test dereferences content_.
    if (content_ && jq_isValidString(nlohmann::json(*content_))) {
        enterButton()->setEnabled(true);
        placeholderLabel()->setHidden(true);
    }
}

void JQInputAlertView::setInputHint(std::optional<std::string> hint) {
    inputHint_ = std::move(hint);
    placeholderLabel()->setText(inputHint_.value_or(""));
}

// Sets the button at once without looking at the text, so call it with false before setContent,
// which enables the button for valid text.
void JQInputAlertView::setEmptyEnterButtonEnable(bool enable) {
    emptyEnterButtonEnable_ = enable;
    enterButton()->setEnabled(enable);
}

// ==================================================================== layout

void JQInputAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    // Recomputed on every pass, so growth of the text box reaches the whole alert. The vertical
    // centring on the next line depends on this height.
    lw_setHeight(*this, S(153) + textViewHeight_);
    lw_setMiddleY(*this, jqui::screenBounds().size.height / 2);
    const CGFloat width = lw_width(*this);

    auto title = titleLabel();
    // The label needs its fitted size first: centring uses its width and the box below starts from
    // its bottom edge.
    title->sizeToFit();
    lw_setY(*title, S(21));
    lw_setMiddleX(*title, width / 2);

    auto container = textViewContainer();
    // Leaves S(12) of room around the text, shared above and below: one line gives 22 + 12 = 34 at
    // a scale of 1.
    lw_setHeight(*container, textViewHeight_ + S(12));
    lw_setWidth(*container, S(270));
    lw_setY(*container, lw_bottom(*title) + S(20));
    lw_setMiddleX(*container, width / 2);
    const CGFloat cw = lw_width(*container);
    const CGFloat ch = lw_height(*container);

    auto placeholder = placeholderLabel();
    lw_setHeight(*placeholder, S(22));
    lw_setMiddleY(*placeholder, ch / 2);
    lw_setX(*placeholder, 10);
    lw_setWidth(*placeholder, cw - 20);

    auto text = textView();
    lw_setHeight(*text, textViewHeight_);
    lw_setMiddleY(*text, ch / 2 + 2);
    lw_setX(*text, 10);
    lw_setWidth(*text, cw - 20);

    const CGFloat px = jqui::hairline();
    // At a scale of 1 with a title 20 high, the title ends at 41, the box spans 61 to 95, and the
    // line sits at 125 in an alert 175 high. Extra text height moves the line and the alert's
    // bottom equally, so the button bar keeps its height.
    horizonLine()->setFrame(CGRectMake(0, lw_bottom(*container) + S(30), width, px));
    const CGFloat barTop = lw_bottom(*horizonLine());
    const CGFloat barHeight = lw_height(*this) - barTop;
    cancelButton()->setFrame(CGRectMake(0, barTop, width / 2, barHeight));
    enterButton()->setFrame(CGRectMake(lw_tail(*cancelButton()), barTop, width / 2, barHeight));
    verticalLine()->setFrame(CGRectMake(lw_x(*enterButton()), barTop, px, barHeight));
}

// ==================================================================== editing

void JQInputAlertView::textViewDidChange(UITextView* changed) {
    auto text = textView();
    if (changed != text.get()) return;
    std::string value = text->text();
    // Only a newline at the end counts, so one pasted into the middle stays. "ab" plus Done gives
    // "ab" again, so hint, button and height from the previous edit still fit and the rest can be
    // skipped.
    if (!value.empty() && value.back() == '\n') {
        // "Done" closes the keyboard instead of starting a line.
        value.pop_back();
        text->setText(value);
        text->resignFirstResponder();
        return;
    }
    placeholderLabel()->setHidden(!value.empty());

    // The platform's text input commits characters directly (no marked text
    // from an input method), so the limit applies on every edit.
    const std::u16string units = NSStringToUTF16(value);
    // Counts UTF-16 units, not bytes or visible characters: with a limit of 5, "abcdefg" becomes
    // "abcde", while an emoji outside the basic plane uses up two units.
    if (units.size() > maxInputLength_) {
        text->setText(NSStringFromUTF16(std::u16string_view(units).substr(0, static_cast<size_t>(maxInputLength_))));
    }
    // When empty input is allowed, the button is left as it is.
    if (!emptyEnterButtonEnable_) enterButton()->setEnabled(!value.empty());

    const CGFloat needed = text->sizeThatFits(CGSizeMake(lw_width(*text), std::numeric_limits<CGFloat>::max())).height;
    // Small differences in measured height must not make a single line jump. At a scale of 1, 25
    // stays 22, while 27 exceeds 26 and is taken as measured.
    textViewHeight_ = needed > S(22) + 4 ? needed : S(22);
    // The layout is forced inside the block so that the new frames are animated; a mere request
    // would be carried out later, outside the animation.
    UIView::animateWithDuration(0.3, [this] {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void JQInputAlertView::keyboardWillShow(const NSNotification& notification) {
    // The observer stays registered while the alert is off screen, so keyboards opened for other
    // views also arrive here.
    if (!superview()) return;
    auto it = notification.userInfo.find(UIKeyboardFrameEndUserInfoKey);
    if (it == notification.userInfo.end()) return;
    // The pointer form of any_cast yields null for another stored type instead of throwing.
    const auto* frame = std::any_cast<CGRect>(&it->second);
    if (!frame) return;
    const CGFloat keyboardTop = frame->origin.y;
    // Moves the alert up only, never down. With the keyboard top at 500, a bottom edge at 520
    // moves to 485, while one at 480 stays.
    if (lw_bottom(*this) > keyboardTop - kKeyboardGap) {
        UIView::animateWithDuration(0.3, [&] { lw_setBottom(*this, keyboardTop - kKeyboardGap); });
    }
}

// ==================================================================== showing

void JQInputAlertView::show() {
    // Lets show be called again on an alert that is already in a view.
    if (superview()) removeFromSuperview();
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    // If the container refuses, the keyboard stays closed. The null block means no action is given
    // for taps.
    if (!JQAlertContainerView::showWithViewAndTapBlock(self, nullptr)) return;
    // The alert is placed before the keyboard comes up, so that the keyboard
    // handler moves it from its final place.
    layoutIfNeeded();
    textView()->becomeFirstResponder();
}

void JQInputAlertView::dismiss() {
    // Removing the container may drop the last other owner, so this reference keeps the alert
    // alive to the end of the method.
    auto keep = shared_from_this();
    textView()->setText("");
    placeholderLabel()->setHidden(false);
    textView()->resignFirstResponder();
    // The text is now empty, so the button returns to its state for empty input, ready for another
    // show.
    enterButton()->setEnabled(emptyEnterButtonEnable_);
    JQRemovePopupContainer(*this);
}

void JQInputAlertView::cancelButtonClicked() {
    auto keep = shared_from_this();
    if (cancelBlock_) {
        // Runs a copy, so the callback may replace or clear cancelBlock_ without destroying the
        // function being executed.
        CancelBlock block = cancelBlock_;
        block();
    }
    dismiss();
}

void JQInputAlertView::enterButtonClicked() {
    auto keep = shared_from_this();
    if (enterBlock_) {
        EnterBlock block = enterBlock_;
        // The text must be read before dismiss(), which empties the text view. The alert is still
        // on screen while the callback runs.
        block(textView()->text());
    }
    dismiss();
}
