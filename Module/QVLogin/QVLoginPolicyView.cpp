/*
 * Builds the agreement line: a check box that records consent and a label whose two titles open
 * web pages. setUp finds each title in the finished sentence and turns its position into a link,
 * so the sentence and the titles share the same constants. A tap on a title builds its address and
 * hands it to the router; a tap on the box changes agreed_, which the login screen reads through
 * isAgreed.
 */
#include "QVLogin/QVLoginPolicyView.h"

#include <cmath>

#include "Graphics/CGContext.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIImage.h"

OBJC_REGISTER(QVLoginPolicyView);

namespace {

// The check box images of the "QVLogin" bundle; a drawn box when the bundle
// does not carry them.
std::shared_ptr<UIImage> checkImage(const std::string& name, bool selected) {
    if (auto image = UIImage_jq_imageNamed(name, "QVLogin")) return image;
    const CGFloat side = 18;
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(side, side), false, UIScreen::mainScreen()->scale());
    auto context = UIGraphicsGetCurrentContext();
    const UIColor gold = JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->gold());
    const UIColor gray = JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->gray1());
    CGContextSetFillColorWithColor(context, (selected ? gold : gray).CGColor());
    // Fills a 16 by 16 square. For the unselected box the 14 by 14 white square drawn next leaves
    // a one-point outline; the selected box gets a white bar across its middle instead.
    CGContextFillRect(context, CGRectMake(1, 1, side - 2, side - 2));
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    if (selected) {
        CGContextFillRect(context, CGRectMake(4, 8, 10, 2));
    } else {
        CGContextFillRect(context, CGRectMake(2, 2, side - 4, side - 4));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

std::shared_ptr<QVLoginPolicyView> QVLoginPolicyView::create() {
    auto view = std::make_shared<QVLoginPolicyView>();
    view->setUp();
    return view;
}

std::string QVLoginPolicyView::softwareAgreementURL() {
    return NSStringFormat("%s/qv/agreement/software", QVNetConfig::sharedInstance()->getH5Host().c_str());
}

std::string QVLoginPolicyView::privateAgreementURL() {
    return NSStringFormat("%s/qv/agreement/private", QVNetConfig::sharedInstance()->getH5Host().c_str());
}

void QVLoginPolicyView::setUp() {
    checkButton_ = std::make_shared<UIButton>();
    checkButton_->setImage(checkImage("check_nor", false), UIControlStateNormal);
    checkButton_->setImage(checkImage("check_sel", true), UIControlStateSelected);
    checkButton_->setAccessibilityLabel("同意协议");
    // The view owns the button and the button owns this closure, so a strong reference would keep
    // both alive for good.
    std::weak_ptr<QVLoginPolicyView> weakSelf = self_as<QVLoginPolicyView>();
    checkButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->checkTapped();
        },
        UIControlEventTouchUpInside);
    addSubview(checkButton_);

    policyLabel_ = std::make_shared<QVLoginPolicyLabel>();
    // Zero lifts the line limit, so the sentence wraps on narrow screens.
    policyLabel_->setNumberOfLines(0);
    auto style = JQStyleConfiguration::sharedInstance();
    const std::string text = NSStringFormat("我已阅读并同意%s %s", kSoftwareTitle, kPrivateTitle);
    NSParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.2;
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSizeWeight(12, UIFontWeightRegular);
    attributes.foregroundColor = JQStylePaletteColor(style->gray1());
    attributes.paragraphStyle = paragraph;
    policyLabel_->setAttributedText(NSAttributedString(text, attributes));

    std::vector<QVLoginPolicyLabel::Link> links;
    // Ranges count UTF-16 units, not UTF-8 bytes: the seven characters before the first title take
    // 21 bytes, yet its range must start at 7. It is 11 units long, and after the space the second
    // title starts at 19.
    const std::u16string whole = NSStringToUTF16(text);
    const std::pair<const char*, std::function<std::string()>> titles[] = {
        {kSoftwareTitle, &QVLoginPolicyView::softwareAgreementURL},
        {kPrivateTitle, &QVLoginPolicyView::privateAgreementURL},
    };
    for (const auto& [title, url] : titles) {
        const std::u16string needle = NSStringToUTF16(title);
        const size_t at = whole.find(needle);
        // A title that does not occur in the sentence simply gets no link.
        if (at == std::u16string::npos) continue;
        // Copies the function rather than its result, so the host is read at the tap and the
        // closure does not depend on the local array.
        links.push_back({NSMakeRange(at, needle.size()), [url = url] {
                             JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url()}});
                         }});
    }
    // Comes after setAttributedText, since setLinks colours the text that is already there.
    policyLabel_->setLinks(std::move(links), JQStylePaletteColor(style->gray2()));
    addSubview(policyLabel_);
    setUserInteractionEnabled(true);
}

void QVLoginPolicyView::checkTapped() {
    // Takes the opposite of the state before the flip, so agreed_ and the tick agree after a tap.
    agreed_ = !checkButton_->isSelected();
    checkButton_->setSelected(!checkButton_->isSelected());
}

void QVLoginPolicyView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    checkButton_->setFrame(CGRectMake(0, 0, 18, 18));
    const CGFloat left = 18 + 6;
    // The full width is set first so that sizeToFit wraps the text within it; the clamp avoids a
    // negative width before the view has a size.
    policyLabel_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, b.size.width - left), b.size.height));
    policyLabel_->sizeToFit();
}
