/*
 * Builds a sheet with a scrolling notice, a consent checkbox and an agree button. create()
 * constructs it and runs setUp, which fills and styles the views, lays them out and starts the
 * countdown. countdownTick keeps the button disabled until the count has run out; from then on a
 * tap reaches confirmTapped, which calls the host's callback only when the checkbox is selected.
 * The notice, its bold passages and its links are tied together by text search, so their wording
 * must agree.
 */
#include "QVReservation/Common/QVReservationAlertView.h"

#include "Foundation/NSString.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationAlertView);

using namespace qvreservation;

namespace {

struct Agreement {
    const char* title;
    const char* path;
};
// Each title must appear in privacyText character for character, or setUp leaves that link out.
// The path is appended to the H5 host.
const Agreement kAgreements[] = {
    {"《i澜岫平台服务协议》", "/qv/agreement/software"},
    {"《i澜岫身份认证服务协议》", "/qv/agreement/real-name"},
    {"《i澜岫隐私政策》", "/qv/agreement/private"},
};

// The first occurrence of needle in text, in UTF-16 units.
std::optional<NSRange> firstRange(const std::u16string& text, const std::string& needle) {
    // NSRange counts UTF-16 units, so the search cannot use the UTF-8 bytes: 身份证 is nine bytes
    // long but only three units.
    const std::u16string n = NSStringToUTF16(needle);
    const size_t at = text.find(n);
    if (at == std::u16string::npos) return std::nullopt;
    return NSMakeRange(at, n.size());
}

}  // namespace

std::string QVReservationAlertView::privacyText() {
    const std::vector<std::string> lines = {
        "尊敬的用户：",
        "1.为帮助您完成订单支付，请您选择如下方式进行实人认证",
        "（1）上传身份证正反面照片；",
        "（2）或人脸识别。",
        "我们深知脸部信息属于您的敏感个人信息，我们仅接收验证结果，并不收集和存储您的敏感个人信息，请放心使用认证功能。",
        "2. 请您知悉，系统将在确保您的信息安全的前提下，将您提供的上述信息与法律法规允许的政府机关授权机构所保存以上信息特征进行比对核验。",
        "3. 您应确保所提供信息真实、准确，如因填报信息不实，或利用系统漏洞、故障及其他技术手段，损害其他消费者或平台权益的，平台有权拒绝提供相关服务。",
        "4. 请您知悉，若您a.选择线上支付，做出选择后30分钟内未支付完毕；b. 您选择门店付款，在提货日期届满时仍未付款的，您的本次申购失效，无法继续付款或提货。",
        "5. 请您知悉，如您已经通过线下渠道确认商品包装完整并进行提货后，将不支持7天无理由退换货。",
        "6. 为维护良好的平台交易环境和广大消费者的购物权益，请勿将本平台所购商品倒卖进行非法牟利。",
        "7. 本须知未尽事宜以《i澜岫平台服务协议》、《i澜岫身份认证服务协议》及《i澜岫隐私政策》约定为准。",
    };
    std::string text = lines.front();
    // Every line after the first starts with a line break and four spaces, so a passage to be
    // found later must lie within one line.
    for (size_t i = 1; i < lines.size(); ++i) text += "\n    " + lines[i];
    return text;
}

// These passages repeat parts of privacyText; one that no longer matches after an edit silently
// loses its bold type.
std::vector<std::string> QVReservationAlertView::boldTexts() {
    return {"身份证正反面照片", "人脸识别",
            "请您知悉，如您已经通过线下渠道确认商品包装完整并进行提货后，将不支持7天无理由退换货",
            "为维护良好的平台交易环境和广大消费者的购物权益，请勿将本平台所购商品倒卖进行非法牟利"};
}

std::shared_ptr<QVReservationAlertView> QVReservationAlertView::create() {
    auto sheet = std::make_shared<QVReservationAlertView>();
    // Kept out of the constructor because setUp needs a shared pointer to the sheet for its
    // callbacks, and none exists until construction is over.
    sheet->setUp();
    return sheet;
}

void QVReservationAlertView::setUp() {
    setFrame(CGRectMake(0, 0, screenWidth(), screenHeight() - 103));
    titleLabel_ = std::make_shared<UILabel>();
    textScrollView_ = std::make_shared<UIScrollView>();
    contentTextLabel_ = std::make_shared<QVLoginPolicyLabel>();
    // Zero means no limit on the number of lines.
    contentTextLabel_->setNumberOfLines(0);
    textScrollView_->addSubview(contentTextLabel_);
    hintContainerView_ = std::make_shared<UIView>();
    checkBoxBtn_ = std::make_shared<UIButton>();
    checkBoxBtn_->setImage(JQStyleSpec::getImageWithName("checkbox_disable"), UIControlStateNormal);
    checkBoxBtn_->setAccessibilityLabel("我已阅读并同意");
    confirmHintLabel_ = std::make_shared<UILabel>();
    hintContainerView_->addSubview(checkBoxBtn_);
    hintContainerView_->addSubview(confirmHintLabel_);
    confirmBtn_ = std::make_shared<JQButton>();
    addSubview(titleLabel_);
    addSubview(textScrollView_);
    addSubview(hintContainerView_);
    addSubview(confirmBtn_);

    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    addRoundedCornersWithRadii(*this, UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(8, 8));

    JQStyleSpec::setLabelStyleWithCodeText(titleLabel_, "20_black_bold", "用户须知");
    JQStyleSpec::setLabelStyleWithCodeText(confirmHintLabel_, "14_black_regular", "我已阅读并同意");

    // The notice: the label's own look, the first occurrence of each bold
    // passage in bold, and the agreements as links.
    const std::string text = privacyText();
    const std::u16string whole = NSStringToUTF16(text);
    NSParagraphStyle paragraph;
    paragraph.minimumLineHeight = 21;
    NSAttributes base;
    base.font = UIFont::systemFontOfSize(14);
    base.foregroundColor = JQStylePaletteColor(&JQStyleConfiguration::black);
    base.paragraphStyle = paragraph;
    NSMutableAttributedString attributed(text, base);
    for (const auto& bold : boldTexts()) {
        auto range = firstRange(whole, bold);
        if (!range) continue;
        NSAttributes b;
        // Only the font is given; colour and line height come from the base attributes.
        b.font = UIFont::boldSystemFontOfSize(14);
        attributed.addAttributes(b, *range);
    }
    contentTextLabel_->setAttributedText(attributed);
    std::vector<QVLoginPolicyLabel::Link> links;
    const std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    for (const auto& agreement : kAgreements) {
        auto range = firstRange(whole, agreement.title);
        if (!range) continue;
        const std::string url = h5 + agreement.path;
        // The link keeps its own copy of the finished address, as the loop's variables are gone by
        // the time it is tapped.
        links.push_back({*range, [url] {
                             JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url}});
                         }});
    }
    contentTextLabel_->setLinks(std::move(links), JQStylePaletteColor(&JQStyleConfiguration::blue));

    // The sheet owns the buttons and the timer, so a strong capture in their callbacks would form
    // a cycle and it would never be freed.
    std::weak_ptr<QVReservationAlertView> weakSelf = self_as<QVReservationAlertView>();
    checkBoxBtn_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->checkBoxBtn_->setSelected(!self->checkBoxBtn_->isSelected());
            self->checkBoxImageName_ = self->checkBoxBtn_->isSelected() ? "checkbox_selected" : "checkbox_disable";
            // The image is set for the normal state alone, so it is swapped by hand at each
            // toggle.
            self->checkBoxBtn_->setImage(JQStyleSpec::getImageWithName(self->checkBoxImageName_), UIControlStateNormal);
        },
        UIControlEventTouchUpInside);

    JQStyleSpec::setButtonStyleWithCode(confirmBtn_, "16_white_regular");
    confirmBtn_->setNormalBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::red));
    confirmBtn_->setDisabledBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
    confirmBtn_->setTitle("同意", UIControlStateNormal);
    confirmBtn_->setTitle("同意", UIControlStateDisabled);
    confirmBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    confirmBtn_->setTitleColor(JQStylePaletteColor(&JQStyleConfiguration::white), UIControlStateNormal);
    confirmBtn_->setEnabled(false);
    confirmBtn_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->confirmTapped();
        },
        UIControlEventTouchUpInside);
    // Run by hand once texts and fonts are set, because the frames are computed from the labels'
    // measured sizes.
    layoutSubviews();

    counter_ = 10;
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weakSelf](double) {
        auto self = weakSelf.lock();
        // Gives true when the sheet is gone, the same answer as for a finished countdown.
        return !self || self->countdownTick();
    });
    timer_->fire();
}

// Shows the count before lowering it: the first tick shows 10 and leaves 9, and the eleventh shows
// 0, reaches -1, enables the button and returns true. The number is set for the disabled state, so
// the enabled button shows the plain title.
bool QVReservationAlertView::countdownTick() {
    confirmBtn_->setTitle(NSStringFormat("同意 (%ds)", counter_), UIControlStateDisabled);
    --counter_;
    if (counter_ < 0) {
        confirmBtn_->setEnabled(true);
        return true;
    }
    return false;
}

void QVReservationAlertView::confirmTapped() {
    // Checked on the tap instead of through the button's enabled state, so the user is told what
    // is lacking. The countdown alone decides when the button is enabled.
    if (!checkBoxBtn_->isSelected()) {
        showToastWithText(self_as<UIView>(), "请阅读并同意协议");
        return;
    }
    if (confirmTapped_) confirmTapped_();
}

void QVReservationAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat W = bounds().size.width, H = bounds().size.height;
    titleLabel_->sizeToFit();
    CGRect t = titleLabel_->frame();
    t.origin = CGPointMake(W / 2 - t.size.width / 2, 24);
    titleLabel_->setFrame(t);
    // The 223 points are what the title, hint row and button share. With a height of 700 and a
    // 28-point title, the text runs from 72 to 549, the hint row starts at 569 and the button at
    // 626.
    const CGRect scroll = CGRectMake(20, CGRectGetMaxY(t) + 20, W - 40, H - 223);
    textScrollView_->setFrame(scroll);
    // The large height lets the whole notice be measured; the result becomes the content height,
    // so all of it can be scrolled to.
    const CGSize label = contentTextLabel_->sizeThatFits(CGSizeMake(scroll.size.width, 100000));
    contentTextLabel_->setFrame(CGRectMake(0, 0, scroll.size.width, label.height));
    textScrollView_->setContentSize(CGSizeMake(scroll.size.width, label.height));
    confirmHintLabel_->sizeToFit();
    const CGSize hint = confirmHintLabel_->frame().size;
    // Box and hint are centred as one row; 22 is the 18-point box plus a gap of 4.
    hintContainerView_->setFrame(
        CGRectMake(W / 2 - (22 + hint.width) / 2, CGRectGetMaxY(scroll) + 20, 22 + hint.width, hint.height));
    // Centres the box on the hint's height: a 20-point hint puts it at 1.
    checkBoxBtn_->setFrame(CGRectMake(0, hint.height / 2 - 9, 18, 18));
    confirmHintLabel_->setFrame(CGRectMake(22, 0, hint.width, hint.height));
    // Taken from the screen's width, not the sheet's: 375 gives a 265-point button, which is then
    // centred in the sheet.
    const CGFloat bw = screenWidth() - 110;
    confirmBtn_->setFrame(CGRectMake(W / 2 - bw / 2, H - 34 - 40, bw, 40));
}
