/*
 * Builds the agreement sheet, fills it with styled text and keeps its confirm button locked while
 * a countdown runs. The static create is the way in: it sizes the sheet, adds the subviews, fills
 * and measures them, then starts the timer, and layoutSubviews later places what updateLayout has
 * sized. A tap on confirm passes through confirmTapped, which requires the ticked box and then
 * calls the callbacks that QVAuthConfirmSignal has stored in the sheet. The close button takes a
 * separate path, to the weakly held delegate.
 */
#include "QVAuth/QVAuthPolicyAlertView.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVAuthPolicyAlertView);

namespace {

constexpr CGFloat kTopGap = 103;

UIColor sheetColor(const std::string& code) { return JQStylePaletteColor(code); }

}  // namespace

// The callback is stored in the sheet, not in the signal, so it outlives a temporary signal
// object. If the sheet has gone or next is empty, the call does nothing. Since the sheet owns its
// subscribers, a callback that holds the sheet strongly would keep it alive forever.
void QVAuthConfirmSignal::subscribeNext(std::function<void()> next) {
    if (auto sheet = sheet_.lock(); sheet && next) sheet->subscribers_.push_back(std::move(next));
}

// boldTexts and underlineTexts quote passages of this text character for character. After a change
// to the wording or punctuation here, a quote that no longer matches loses its highlight without
// an error.
const std::string& QVAuthPolicyAlertView::privacyText() {
    static const std::string text =
        "尊敬的用户，您好：\n"
        "一、概述\n"
        "我们非常重视您的敏感个人信息保护。请务必仔细阅读并透彻理解本协议，特别是以粗体标识的条款，在确认充分理解并同意后再开始使用。"
        "本协议所称敏感个人信息，是指一旦泄露或者非法使用，容易导致自然人的人格尊严受到侵害或者人身、财产安全受到危害的个人信息，"
        "包括身份证号、人脸图像等。i澜岫平台需要您提供身份证号、人脸图像进行身份验证，以确认您是年满十八周岁的真实自然人。"
        "请您知悉，身份证号和人脸图像均属于您的个人敏感信息，请您谨慎考虑是否向我们提供。"
        "我们承诺，您的敏感个人信息仅用于i澜岫平台的提供的两次身份认证服务：\n"
        "(1) 申购前：通过姓名、身份证号及手机号进行实名认证；\n"
        "(2) 支付前：通过人脸图像进行实人认证，您可选择人脸识别或上传身份证正反面照片的方式完成。\n"
        "您需先注册成为i澜岫用户后方可使用认证服务，平台商品仅向成年人销售。"
        "身份识别由具备资质的第三方机构完成，受技术条件所限，第三方机构及i澜岫不对识别结果的准确性作出保证。"
        "i澜岫平台仅记录认证结果及认证时间，不留存您的人脸图像。"
        "本协议是《i澜岫服务协议》的组成部分，两者不一致的，以本协议为准。\n"
        "二、关于认证服务的理解与认同\n"
        "1. 您应提供真实、准确、完整的身份信息，因信息不实导致的后果由您自行承担。\n"
        "2. 认证完成后，认证信息不可更改，请您在提交前仔细核对。\n"
        "3. 本平台不向未满十八周岁的未成年人提供认证服务。\n"
        "4. 本平台暂不向香港、澳门、台湾地区及境外的个人用户提供认证服务，亦不向企业用户提供认证服务。\n"
        "三、我们如何帮助您进行身份认证\n"
        "实名认证需要您提供姓名、身份证号码；实人认证需要您提供人脸图像：人脸图像将通过摄像头采集，"
        "或者由您上传身份证正反面照片完成核验。为此我们需要获取您的相机、麦克风及存储权限，"
        "用于采集您的照片或视频，您可以在系统设置中随时关闭相关权限。\n"
        "四、不得为非法或禁止的使用\n"
        "您不得将认证服务用于任何违反法律法规、损害他人合法权益或者违背公序良俗的用途，"
        "亦不得冒用他人身份信息进行认证。";
    return text;
}

// Each entry is searched for on its own and bolds the first place where it occurs, so a short
// phrase marks its earliest appearance in the agreement, wherever that is. Entries may overlap;
// bolding a character twice does no harm.
const std::vector<std::string>& QVAuthPolicyAlertView::boldTexts() {
    static const std::vector<std::string> texts = {
        "尊敬的用户，您好：",
        "一、概述",
        "我们非常重视您的敏感个人信息保护",
        "请务必仔细阅读并透彻理解本协议，特别是以粗体标识的条款，在确认充分理解并同意后再开始使用。",
        "敏感个人信息",
        "i澜岫平台需要您提供身份证号、人脸图像进行身份验证，",
        "请您知悉，身份证号和人脸图像均属于您的个人敏感信息，请您谨慎考虑是否向我们提供。",
        "我们承诺，您的敏感个人信息仅用于i澜岫平台的提供的两次身份认证服务：",
        "申购前：",
        "支付前：",
        "人脸图像",
        "身份识别由具备资质的第三方机构完成，受技术条件所限，第三方机构及i澜岫不对识别结果的准确性作出保证。",
        "i澜岫平台仅记录认证结果及认证时间，不留存您的人脸图像。",
        "二、关于认证服务的理解与认同",
        "1. 您应提供真实、准确、完整的身份信息，因信息不实导致的后果由您自行承担。",
        "2. 认证完成后，认证信息不可更改，请您在提交前仔细核对。",
        "3. 本平台不向未满十八周岁的未成年人提供认证服务。",
        "三、我们如何帮助您进行身份认证",
        "人脸图像：",
        "身份证正反面照片",
        "您的照片或视频",
        "四、不得为非法或禁止的使用",
    };
    return texts;
}

// These phrases must also stand, letter for letter, in boldTexts: updateContentText walks the bold
// list and only looks up here whether to add an underline. A phrase listed here alone has no
// effect.
const std::vector<std::string>& QVAuthPolicyAlertView::underlineTexts() {
    static const std::vector<std::string> texts = {
        "请务必仔细阅读并透彻理解本协议，特别是以粗体标识的条款，在确认充分理解并同意后再开始使用。",
        "请您知悉，身份证号和人脸图像均属于您的个人敏感信息，请您谨慎考虑是否向我们提供。",
    };
    return texts;
}

// The steps depend on their order. The frame comes first because updateLayout derives its widths
// and heights from it; a screen of 375 by 812 gives a sheet of 375 by 709. The subviews are built
// here and not in the constructor because the button getters take weak pointers to the sheet,
// which need an existing shared owner.
std::shared_ptr<QVAuthPolicyAlertView> QVAuthPolicyAlertView::create() {
    auto sheet = std::make_shared<QVAuthPolicyAlertView>();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    sheet->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height - kTopGap));
    sheet->loadSubViews();
    sheet->setBackgroundColor(sheetColor(JQStyleConfiguration::sharedInstance()->white()));
    addRoundedCornersWithRadii(*sheet, 1 | 2, CGSizeMake(8, 8));
    sheet->updateUI();
    sheet->startCountdown();
    return sheet;
}

QVAuthPolicyAlertView::~QVAuthPolicyAlertView() {
    // The timer's block holds the sheet weakly, so a running timer does not prevent this
    // destructor. Invalidating here ends the timer together with the sheet, even if someone else
    // still holds the pointer from timer().
    if (timer_) timer_->invalidate();
}

// ------------------------------------------------------------ views

const std::shared_ptr<UILabel>& QVAuthPolicyAlertView::titleLabel() {
    // The view getters share this pattern: the first call builds and configures the view, later
    // calls return the same one. Other code can therefore use a getter without caring whether the
    // view has been added yet.
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        setStyleCode(titleLabel_, "20_black_bold");
    }
    return titleLabel_;
}

const std::shared_ptr<UIView>& QVAuthPolicyAlertView::hintContainerView() {
    if (!hintContainerView_) hintContainerView_ = std::make_shared<UIView>();
    return hintContainerView_;
}

const std::shared_ptr<UILabel>& QVAuthPolicyAlertView::confirmHintLabel() {
    if (!confirmHintLabel_) {
        confirmHintLabel_ = std::make_shared<UILabel>();
        setStyleCode(confirmHintLabel_, "14_black_regular");
        confirmHintLabel_->setNumberOfLines(2);
    }
    return confirmHintLabel_;
}

const std::shared_ptr<UIButton>& QVAuthPolicyAlertView::checkBoxBtn() {
    if (!checkBoxBtn_) {
        checkBoxBtn_ = std::make_shared<UIButton>();
        checkBoxBtn_->setImage(JQStyleSpec::getImageWithName("checkbox_disable"), UIControlStateNormal);
        // The handler works on the control it is given and captures nothing, so the box holds no
        // reference back to the sheet. The selected flag is the only record of consent here;
        // confirmTapped reads it, and the image is swapped to match.
        checkBoxBtn_->addActionForControlEvents(
            [](UIControl& control) {
                auto& box = static_cast<UIButton&>(control);
                box.setSelected(!box.isSelected());
                box.setImage(JQStyleSpec::getImageWithName(box.isSelected() ? "checkbox_selected" : "checkbox_disable"),
                             UIControlStateNormal);
            },
            UIControlEventTouchUpInside);
    }
    return checkBoxBtn_;
}

const std::shared_ptr<JQButton>& QVAuthPolicyAlertView::confirmBtn() {
    if (!confirmBtn_) {
        confirmBtn_ = std::make_shared<JQButton>();
        setStyleCode(std::static_pointer_cast<UIButton>(confirmBtn_), "16_white_regular");
        const auto config = JQStyleConfiguration::sharedInstance();
        confirmBtn_->setNormalBackgroundColor(sheetColor(config->red()));
        confirmBtn_->setDisabledBackgroundColor(sheetColor(config->gray1()));
        confirmBtn_->setTitle("同意", UIControlStateNormal);
        // The disabled title is set separately because the countdown overwrites it with the
        // remaining seconds. The normal title is left alone, so the plain text appears as soon as
        // the button is enabled.
        confirmBtn_->setTitle("同意", UIControlStateDisabled);
        confirmBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        confirmBtn_->setTitleColor(sheetColor(config->white()), UIControlStateNormal);
        confirmBtn_->setEnabled(false);
        // The sheet owns the button and the button owns this handler; a strong capture would close
        // the circle and the sheet would never be freed.
        std::weak_ptr<QVAuthPolicyAlertView> weakSelf = self_as<QVAuthPolicyAlertView>();
        confirmBtn_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->confirmTapped();
            },
            UIControlEventTouchUpInside);
    }
    return confirmBtn_;
}

const std::shared_ptr<UIButton>& QVAuthPolicyAlertView::closeBtn() {
    if (!closeBtn_) {
        closeBtn_ = std::make_shared<UIButton>();
        closeBtn_->setImage(UIImage_jq_imageNamed("close_ic", "QVAuth"), UIControlStateNormal);
        std::weak_ptr<QVAuthPolicyAlertView> weakSelf = self_as<QVAuthPolicyAlertView>();
        closeBtn_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->clickCloseBtn();
            },
            UIControlEventTouchUpInside);
    }
    return closeBtn_;
}

const std::shared_ptr<UIScrollView>& QVAuthPolicyAlertView::textScrollView() {
    if (!textScrollView_) {
        textScrollView_ = std::make_shared<UIScrollView>();
        textScrollView_->setShowsVerticalScrollIndicator(false);
    }
    return textScrollView_;
}

const std::shared_ptr<UILabel>& QVAuthPolicyAlertView::contentTextLabel() {
    if (!contentTextLabel_) {
        contentTextLabel_ = std::make_shared<UILabel>();
        contentTextLabel_->setNumberOfLines(0);
    }
    return contentTextLabel_;
}

// ------------------------------------------------------------ building

void QVAuthPolicyAlertView::loadSubViews() {
    addSubview(titleLabel());
    addSubview(textScrollView());
    textScrollView()->addSubview(contentTextLabel());
    addSubview(hintContainerView());
    // Label and tick box share a container so that layoutSubviews can centre them as one group;
    // their own frames are relative to it.
    hintContainerView()->addSubview(confirmHintLabel());
    hintContainerView()->addSubview(checkBoxBtn());
    addSubview(confirmBtn());
    addSubview(closeBtn());
}

// Texts are set before updateLayout, which measures the labels; in the reverse order the sizes
// would be those of empty labels.
void QVAuthPolicyAlertView::updateUI() {
    titleLabel()->setText("i澜岫身份认证服务协议");
    updateContentText();
    confirmHintLabel()->setText("我已阅读《i澜岫身份认证服务协议》\n且同意向岑川澄枢提供实名认证信息");
    updateLayout();
}

void QVAuthPolicyAlertView::updateContentText() {
    const std::string& text = privacyText();
    NSParagraphStyle paragraph;
    paragraph.minimumLineHeight = 21;
    NSAttributes base;
    base.font = UIFont::systemFontOfSize(14);
    base.foregroundColor = sheetColor(JQStyleConfiguration::sharedInstance()->black());
    base.paragraphStyle = paragraph;
    NSMutableAttributedString attributed(NSAttributedString(text, base));
    const auto& underlined = underlineTexts();
    // Attribute ranges count UTF-16 units, while the std::string holds UTF-8 bytes, so the search
    // runs on a converted copy. The heading \"一、概述\" follows nine characters and a line break: it
    // is found at 10 with length 4, where a byte search would give 28 and 12.
    const std::u16string whole = NSStringToUTF16(text);
    for (const auto& phrase : boldTexts()) {
        // Only the first occurrence is highlighted.
        const size_t at = whole.find(NSStringToUTF16(phrase));
        // A phrase missing from the text is skipped, as a range starting at npos would lie far
        // outside the string.
        if (at == std::u16string::npos) continue;
        NSAttributes bold;
        bold.font = UIFont::boldSystemFontOfSize(14);
        if (std::find(underlined.begin(), underlined.end(), phrase) != underlined.end()) bold.underlineStyle = 1;
        attributed.addAttributes(bold, NSMakeRange(at, NSStringToUTF16(phrase).size()));
    }
    contentTextLabel()->setAttributedText(attributed);
}

// Sets sizes only; most origins are left at zero for layoutSubviews to fill in. It must run again
// when the texts or the sheet's size change, because layoutSubviews keeps the title, scroll, hint
// and confirm sizes it finds.
void QVAuthPolicyAlertView::updateLayout() {
    const CGFloat w = frame().size.width;
    const CGFloat h = frame().size.height;
    titleLabel()->sizeToFit();
    closeBtn()->setFrame(CGRectMake(0, 0, 24, 24));
    const CGFloat scrollWidth = std::max<CGFloat>(0, w - 40);
    // The 223 points are kept for what surrounds the text. On a 709 point sheet the scroll area is
    // 486 high. The hint row then starts at h - 159 plus the title's height and the button at h -
    // 74, which leaves 85 less the title's height for the hint and its gap.
    textScrollView()->setFrame(CGRectMake(0, 0, scrollWidth, std::max<CGFloat>(0, h - 223)));
    const CGSize text = contentTextLabel()->sizeThatFits(CGSizeMake(scrollWidth, 0));
    contentTextLabel()->setFrame(CGRectMake(0, 0, scrollWidth, text.height));
    // The content size equals the label's full height, so the agreement scrolls once it is taller
    // than the scroll area.
    textScrollView()->setContentSize(CGSizeMake(scrollWidth, text.height));
    confirmHintLabel()->sizeToFit();
    checkBoxBtn()->setFrame(CGRectMake(0, 0, 18, 18));
    const CGSize hint = confirmHintLabel()->frame().size;
    hintContainerView()->setFrame(CGRectMake(0, 0, 18 + hint.width + 10, hint.height));
    confirmBtn()->setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width - 110, 40));
}

// Places the views from top to bottom, each one from the frame computed just before it, so the
// order of the blocks matters. The confirm button is the exception: it is measured from the bottom
// edge.
void QVAuthPolicyAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width;
    const CGFloat h = bounds().size.height;
    CGRect title = titleLabel()->frame();
    title.origin = CGPointMake(w / 2 - title.size.width / 2, 24);
    titleLabel()->setFrame(title);
    // Shares the title's vertical centre: half of the 24 point height is taken off its middle.
    closeBtn()->setFrame(CGRectMake(w - 20 - 24, CGRectGetMidY(title) - 12, 24, 24));
    CGRect scroll = textScrollView()->frame();
    scroll.origin = CGPointMake(20, CGRectGetMaxY(title) + 20);
    textScrollView()->setFrame(scroll);
    CGRect hint = hintContainerView()->frame();
    hint.origin = CGPointMake(w / 2 - hint.size.width / 2, CGRectGetMaxY(scroll) + 20);
    hintContainerView()->setFrame(hint);
    const CGSize sentence = confirmHintLabel()->frame().size;
    // The offset is the 18 point box plus a 10 point gap, the same sum that updateLayout adds to
    // the container's width; change both together.
    confirmHintLabel()->setFrame(CGRectMake(18 + 10, 0, sentence.width, sentence.height));
    checkBoxBtn()->setFrame(CGRectMake(0, 1, 18, 18));
    CGRect confirm = confirmBtn()->frame();
    confirm.origin = CGPointMake(w / 2 - confirm.size.width / 2, h - 34 - confirm.size.height);
    confirmBtn()->setFrame(confirm);
}

// ------------------------------------------------------------ behaviour

void QVAuthPolicyAlertView::startCountdown() {
    // The block writes the current number and then lowers it, so the titles run from 10 down to 0.
    // The eleventh run brings the counter to -1 and enables the button.
    countdown_ = 10;
    std::weak_ptr<QVAuthPolicyAlertView> weakSelf = self_as<QVAuthPolicyAlertView>();
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weakSelf](double) {
        auto self = weakSelf.lock();
        // True tells the timer that it has finished: here because the sheet is gone, below because
        // the count has run out.
        if (!self) return true;
        self->confirmBtn()->setTitle(NSStringFormat("同意 (%ds)", self->countdown_), UIControlStateDisabled);
        --self->countdown_;
        if (self->countdown_ < 0) {
            self->confirmBtn()->setEnabled(true);
            return true;
        }
        return false;
    });
    timer_->fire();
}

std::shared_ptr<QVAuthConfirmSignal> QVAuthPolicyAlertView::confirmTappedSignal() {
    return std::make_shared<QVAuthConfirmSignal>(self_as<QVAuthPolicyAlertView>());
}

void QVAuthPolicyAlertView::confirmTapped() {
    // An enabled button is not enough: without the tick the member gets a toast and no subscriber
    // hears of the tap.
    if (!checkBoxBtn()->isSelected()) {
        showToastWithText(self_as<UIView>(), "请阅读并同意协议");
        return;
    }
    // A subscriber may hide the sheet and drop its last outside owner; this reference keeps it
    // alive until the loop ends.
    auto keep = self_as<QVAuthPolicyAlertView>();
    // The loop runs over a copy, since a callback that subscribes again would grow the vector and
    // invalidate the iterators.
    const auto subscribers = subscribers_;
    for (const auto& next : subscribers) next();
}

void QVAuthPolicyAlertView::clickCloseBtn() {
    // The delegate is held weakly, so a tap after the host has gone does nothing.
    if (auto d = delegate()) d->didClickCloseBtn();
}
