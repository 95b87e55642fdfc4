/*
 * Asks the user to type two neighbouring characters, taken from a fixed text and shown in
 * codeView_. setUp builds the alert, works out its size and subscribes to the keyboard
 * notifications. New codes come from changeVerificationCode, reached from setUp, the change button
 * and a tap on the code. textDidChanged gates the confirm button, confirm reports match or
 * mismatch to the delegate, and the keyboard handlers move the alert by replacing its constraints.
 */
#include "JQUI/Popup/JQVerificationAlertView.h"

#include <random>

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQUI/Views/JQButton.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQUI/Views/JQShiftTextField.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "UIKit/KVLayout.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "LWCommonUtility/UIView+LWFrame.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/KVKeyboard.h"

// The names must equal the strings given to addTarget in setUp. Those without a colon belong to
// methods that take no sender.
OBJC_REGISTER(JQVerificationAlertView, [](objc::Class* c) {
    c->addMethod("cancel:", &JQVerificationAlertView::cancel);
    c->addMethod("confirm:", &JQVerificationAlertView::confirm);
    c->addMethod("textDidChanged", &JQVerificationAlertView::textDidChanged);
    c->addMethod("changeVerificationCode", &JQVerificationAlertView::changeVerificationCode);
});

namespace {

constexpr CGFloat kAlertWidth = 300;
constexpr CGFloat kKeyboardGap = 15;

// 59 ideographs, 50 of them distinct.
const char* const kCorpus = "春风送暖山河秀丽花开满园鸟语声声溪水长流云淡天高月明星稀江南好风景落日映晚霞秋叶飘香林间小路行人归来笑语盈春风送暖山河";

uint32_t randomValue() {
    // One engine per thread, seeded on first use, so calls need no lock.
    static thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>()(engine);
}

std::string localized(const std::string& key) {
    auto bundle = NSBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : key;
}

std::optional<CGRect> keyboardEndFrame(const NSNotification& notification) {
    auto it = notification.userInfo.find(UIKeyboardFrameEndUserInfoKey);
    if (it == notification.userInfo.end()) return std::nullopt;
    // The pointer form of any_cast yields null for a value of another type instead of throwing. A
    // missing frame and a mistyped one both end as nullopt, and keyboardWillShow then leaves the
    // alert where it is.
    if (const auto* frame = std::any_cast<CGRect>(&it->second)) return *frame;
    return std::nullopt;
}

}  // namespace

JQVerificationAlertView::JQVerificationAlertView() = default;
JQVerificationAlertView::~JQVerificationAlertView() = default;

const std::u16string& JQVerificationAlertView::verificationCorpus() {
    // Converted once, on the first call. Characters added to the corpus have to fit in one UTF-16
    // unit, because a code is picked and split by unit.
    static const std::u16string corpus = NSStringToUTF16(kCorpus);
    return corpus;
}

std::string JQVerificationAlertView::randomVerificationCodeText() {
    const std::u16string& corpus = verificationCorpus();
    const size_t n = corpus.size();
    // With 59 units, start runs from 0 to 56, so two units can be read from it; start 2 gives 送暖.
    // The corpus has to stay longer than two units, or n - 2 would be zero or wrap around.
    const size_t start = randomValue() % (n - 2);
    return NSStringFromUTF16(std::u16string_view(corpus).substr(start, 2));
}

// The frame argument is ignored: setUp derives the size from the content. It runs after
// make_shared because it needs shared_from_this.
std::shared_ptr<JQVerificationAlertView> JQVerificationAlertView::initWithFrame(CGRect) {
    auto alert = std::make_shared<JQVerificationAlertView>();
    alert->setUp();
    return alert;
}

NSAttributedString JQVerificationAlertView::normalPlaceHolder(const std::string& text) {
    NSAttributes attributes;
    attributes.foregroundColor = JQStylePaletteColor("gray4");
    return NSAttributedString(text, attributes);
}

void JQVerificationAlertView::setUp() {
    UIView* alert = this;
    const id self = shared_from_this();
    layer()->setCornerRadius(4);
    setClipsToBounds(true);
    setBackgroundColor(JQStylePaletteColor("white"));

    label_ = std::make_shared<UILabel>();
    label_->setText("请先进行安全验证");
    label_->setNumberOfLines(2);
    label_->setFont(jqui::fontWithCode("16_regular"));
    label_->setTextColor(JQStylePaletteColor("gray1"));
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setPreferredMaxLayoutWidth(kAlertWidth);
    addSubview(label_);
    KVLayout::make(label_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::top(alert)).offset(25);
        m.left.equalTo(KVLayout::left(alert));
        m.right.equalTo(KVLayout::right(alert));
    });

    codeView_ = std::make_shared<JQVerificationCodeView>();
    // The alert owns codeView_, which holds the recognizer and its block; a strong capture would
    // close that ring and keep the alert alive.
    std::weak_ptr<JQVerificationAlertView> weakSelf = std::static_pointer_cast<JQVerificationAlertView>(self);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addActionBlock([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto strong = weakSelf.lock()) strong->tapGestureHandler(recognizer);
    });
    codeView_->addGestureRecognizer(tap);
    addSubview(codeView_);
    KVLayout::make(codeView_, [&](KVConstraintMaker& m) {
        m.width.equalTo(84);
        m.height.equalTo(28);
        m.centerX.equalTo(KVLayout::centerX(alert));
        m.top.equalTo(KVLayout::bottom(label_)).offset(18);
    });
    // Gives the alert its first code. This needs codeView_ but none of the controls built below.
    changeVerificationCode();

    changeCodeBtn_ = std::make_shared<UIButton>();
    changeCodeBtn_->setTitle("看不清，换一个", UIControlStateNormal);
    changeCodeBtn_->setTitleColor(JQStylePaletteColor("gray2"), UIControlStateNormal);
    changeCodeBtn_->titleLabel()->setFont(jqui::fontWithCode("14_regular"));
    changeCodeBtn_->addTarget(self, "changeVerificationCode", UIControlEventTouchUpInside);
    addSubview(changeCodeBtn_);
    KVLayout::make(changeCodeBtn_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(codeView_)).offset(6);
        m.centerX.equalTo(KVLayout::centerX(alert));
    });

    textField_ = std::make_shared<JQShiftTextField>();
    textField_->layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::separatorLine).CGColor());
    textField_->layer()->setBorderWidth(0.5);
    textField_->layer()->setCornerRadius(2);
    textField_->setFont(jqui::fontWithCode("15_regular"));
    textField_->setTextColor(JQStylePaletteColor("gray1"));
    textField_->setTextAlignment(NSTextAlignmentLeft);
    textField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    textField_->addTarget(self, "textDidChanged", UIControlEventEditingChanged);
    textField_->setAttributedPlaceholder(normalPlaceHolder("请输入上面划线的文字"));
    addSubview(textField_);
    KVLayout::make(textField_, [&](KVConstraintMaker& m) {
        m.width.equalTo(255);
        m.height.equalTo(35);
        m.centerX.equalTo(KVLayout::centerX(alert));
        m.top.equalTo(KVLayout::bottom(changeCodeBtn_)).offset(10);
    });

    const CGFloat px = jqui::hairline();
    horizonLine_ = jqui::lineView();
    addSubview(horizonLine_);
    KVLayout::make(horizonLine_, [&](KVConstraintMaker& m) {
        m.left.equalTo(KVLayout::left(alert));
        m.right.equalTo(KVLayout::right(alert));
        m.top.equalTo(KVLayout::bottom(textField_)).offset(28);
        m.height.equalTo(px);
    });

    verticalLine_ = jqui::lineView();
    addSubview(verticalLine_);
    KVLayout::make(verticalLine_, [&](KVConstraintMaker& m) {
        m.bottom.equalTo(KVLayout::bottom(alert));
        m.top.equalTo(KVLayout::bottom(horizonLine_));
        m.width.equalTo(px);
        m.centerX.equalTo(KVLayout::centerX(alert));
    });

    cancelBtn_ = JQButton::jq_GrayFillButton(JQStylePaletteColor("gray1"));
    cancelBtn_->titleLabel()->setFont(jqui::fontWithCode("15_regular"));
    cancelBtn_->setTitle(localized("取消"), UIControlStateNormal);
    cancelBtn_->addTarget(self, "cancel:", UIControlEventTouchUpInside);
    cancelBtn_->setBackgroundImage(UIImage_imageWithColor(jqui::hexColor(0xF9F9F9)), UIControlStateHighlighted);
    addSubview(cancelBtn_);
    KVLayout::make(cancelBtn_, [&](KVConstraintMaker& m) {
        m.left.equalTo(KVLayout::left(alert));
        m.bottom.equalTo(KVLayout::bottom(alert));
        m.top.equalTo(KVLayout::bottom(horizonLine_));
        m.right.equalTo(KVLayout::left(verticalLine_));
    });

    confirmBtn_ = JQButton::jq_GrayFillButton(JQStylePaletteColor("brand"));
    confirmBtn_->setTitle(localized("确定"), UIControlStateNormal);
    confirmBtn_->setBackgroundImage(UIImage_imageWithColor(jqui::hexColor(0xF9F9F9)), UIControlStateHighlighted);
    // Starts disabled because the field is empty; textDidChanged turns it on.
    confirmBtn_->setEnabled(false);
    confirmBtn_->titleLabel()->setFont(jqui::fontWithCode("15_regular"));
    confirmBtn_->addTarget(self, "confirm:", UIControlEventTouchUpInside);
    addSubview(confirmBtn_);
    KVLayout::make(confirmBtn_, [&](KVConstraintMaker& m) {
        m.right.equalTo(KVLayout::right(alert));
        m.bottom.equalTo(KVLayout::bottom(alert));
        m.top.equalTo(KVLayout::bottom(horizonLine_));
        m.left.equalTo(KVLayout::right(verticalLine_));
        m.height.equalTo(52);
    });

    // The alert's height is the sum of the chain from the prompt down to the
    // button bar; the layout solver places each view from its own
    // constraints, so the alert is given that sum as its height.
    const CGFloat promptHeight = label_->sizeThatFits(CGSizeMake(kAlertWidth, 0)).height;
    const CGFloat changeHeight = changeCodeBtn_->sizeThatFits(CGSizeZero).height;
    // The sum repeats the offsets and heights given above, so a change there has to be made here
    // as well. With a prompt 20 high, a change button 30 high and a half-point hairline: 202 of
    // fixed parts + 50 + 0.5 = 252.5.
    const CGFloat height = 25 + promptHeight + 18 + 28 + 6 + changeHeight + 10 + 35 + 28 + px + 52;
    KVLayout::make(alert, [&](KVConstraintMaker& m) {
        m.width.equalTo(kAlertWidth);
        m.height.equalTo(height);
    });
    // Sets the size without waiting for a layout pass; the keyboard handlers read the height back
    // from the bounds.
    setBounds(CGRectMake(0, 0, kAlertWidth, height));

    auto center = NSNotificationCenter::defaultCenter();
    // Both blocks hold the alert weakly, so a notification that comes after it is gone does
    // nothing.
    center->addObserver(
        self,
        [weakSelf](const NSNotification& note) {
            if (auto strong = weakSelf.lock()) strong->keyboardWillShow(note);
        },
        UIKeyboardWillShowNotification, nullptr);
    center->addObserver(
        self,
        [weakSelf](const NSNotification& note) {
            if (auto strong = weakSelf.lock()) strong->keyboardWillHide(note);
        },
        UIKeyboardWillHideNotification, nullptr);
}

void JQVerificationAlertView::changeVerificationCode() {
    const std::u16string code = NSStringToUTF16(randomVerificationCodeText());
    codeView_->setVerificationLeftCodeTextRightCodeText(NSStringFromUTF16(code.substr(0, 1)),
                                                        NSStringFromUTF16(code.substr(1, 1)));
}

void JQVerificationAlertView::tapGestureHandler(UIGestureRecognizer&) { changeVerificationCode(); }

void JQVerificationAlertView::textDidChanged() {
    // Two characters are the length of a code. Longer text is not blocked here but left to the
    // comparison in confirm.
    confirmBtn_->setEnabled(NSStringLength(textField_->text()) > 1);
}

// The texts are compared exactly. The alert stays open and keeps its code whatever the result, so
// closing it or drawing a new code is left to the delegate. Without a delegate the tap does
// nothing.
void JQVerificationAlertView::confirm(const id&) {
    if (auto d = delegate()) {
        d->verificationAlertViewDidCompleteVerification(this, codeView_->verificationCodeText() == textField_->text());
    }
}

void JQVerificationAlertView::cancel(const id&) { hide(); }

void JQVerificationAlertView::show() {
    if (superview()) removeFromSuperview();
    // Auto layout is on here, since setUp gave the alert constraints for its width and height. No
    // tap block is passed; within this class, cancel is what closes it.
    JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(
        std::static_pointer_cast<UIView>(shared_from_this()), nullptr, true, JQPopupLevelAlert);
}

void JQVerificationAlertView::hide() {
    // Keeps the alert alive while its container is removed. The button is disabled by hand because
    // text set from code does not send the editing event that runs textDidChanged. The keyboard is
    // dismissed before the removal, while the alert still has the superview keyboardWillHide
    // needs.
    auto keep = shared_from_this();
    textField_->setText("");
    textField_->resignFirstResponder();
    confirmBtn_->setEnabled(false);
    JQRemovePopupContainer(*this);
}

void JQVerificationAlertView::keyboardWillShow(const NSNotification& notification) {
    auto holder = superview();
    const auto frame = keyboardEndFrame(notification);
    if (!frame || !holder) return;
    // Brings the layout up to date first, as the bottom edge read below could otherwise be stale.
    holder->layoutIfNeeded();
    const CGFloat keyboardTop = frame->origin.y;
    const CGFloat bottom = lw_bottom(*this);
    if (bottom > keyboardTop - kKeyboardGap) {
        const CGFloat height = bounds().size.height;
        // For a centred alert with its bottom at 460 and the keyboard's top at 400: 460 exceeds
        // 385, the lift is 460 + 15 - 400 = 75, and the bottom ends at 385, 15 points above the
        // keyboard.
        const CGFloat lift = bottom + kKeyboardGap - keyboardTop;
        // remake drops the earlier constraints, so the width and height have to be stated again
        // along with the new centre.
        KVLayout::remake(this, [&](KVConstraintMaker& m) {
            m.width.equalTo(kAlertWidth);
            m.height.equalTo(height);
            m.centerX.equalToSuperview();
            m.centerY.equalToSuperview().offset(-lift);
        });
    }
    // The new constraints take effect in the layout forced inside the block, which is what
    // animates the move.
    UIView::animateWithDuration(0.3, [&] {
        holder->setNeedsLayout();
        holder->layoutIfNeeded();
    });
}

void JQVerificationAlertView::keyboardWillHide(const NSNotification&) {
    auto holder = superview();
    if (!holder) return;
    const CGFloat height = bounds().size.height;
    // Centres the alert again by leaving out the offset; one that was not lifted keeps its place.
    KVLayout::remake(this, [&](KVConstraintMaker& m) {
        m.width.equalTo(kAlertWidth);
        m.height.equalTo(height);
        m.center.equalToSuperview();
    });
    UIView::animateWithDuration(0.3, [&] {
        holder->setNeedsLayout();
        holder->layoutIfNeeded();
    });
}
