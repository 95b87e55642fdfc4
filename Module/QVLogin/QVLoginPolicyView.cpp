#include "QVLogin/QVLoginPolicyView.h"

#include <cmath>

#include "Graphics/CGContext.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "Graphics/KVTextLayout.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIImage.h"

OBJC_REGISTER(QVLoginPolicyLabel);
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

// ---------------------------------------------------------------- label

QVLoginPolicyLabel::QVLoginPolicyLabel() { setUserInteractionEnabled(true); }

void QVLoginPolicyLabel::setLinks(std::vector<Link> links, UIColor linkColor) {
    links_ = std::move(links);
    highlighted_.reset();
    auto current = attributedText();
    if (!current) return;
    NSMutableAttributedString text(*current);
    for (const auto& link : links_) {
        NSAttributes attributes;
        attributes.foregroundColor = linkColor;
        text.addAttributes(attributes, link.range);
    }
    plainText_ = text;
    setAttributedText(text);
}

std::optional<size_t> QVLoginPolicyLabel::characterIndexAtPoint(CGPoint point) const {
    const NSAttributedString text = kvDisplayText();
    if (text.length() == 0) return std::nullopt;
    const CGRect textRect = textRectForBounds(bounds(), numberOfLines());
    KVTextLayout layout(text, kvLayoutOptions(CGSizeMake(bounds().size.width, 0)));
    const CGFloat y = point.y - textRect.origin.y;
    for (const KVTextLine& line : layout.lines()) {
        if (y < line.top || y >= line.top + line.height) continue;
        if (point.x < line.x || point.x > line.x + line.width) return std::nullopt;
        for (size_t i = 0; i < line.range.length; ++i) {
            const CGFloat right =
                line.x + text.attributedSubstringFromRange(NSMakeRange(line.range.location, i + 1)).size().width;
            if (point.x <= right) return line.range.location + i;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<size_t> QVLoginPolicyLabel::linkIndexAtPoint(CGPoint point) const {
    auto index = characterIndexAtPoint(point);
    if (!index) return std::nullopt;
    for (size_t i = 0; i < links_.size(); ++i) {
        if (*index >= links_[i].range.location && *index < links_[i].range.location + links_[i].range.length) return i;
    }
    return std::nullopt;
}

std::optional<CGPoint> QVLoginPolicyLabel::pointOfLink(size_t index) const {
    if (index >= links_.size()) return std::nullopt;
    const size_t target = links_[index].range.location + links_[index].range.length / 2;
    const NSAttributedString text = kvDisplayText();
    const CGRect textRect = textRectForBounds(bounds(), numberOfLines());
    KVTextLayout layout(text, kvLayoutOptions(CGSizeMake(bounds().size.width, 0)));
    for (const KVTextLine& line : layout.lines()) {
        if (target < line.range.location || target >= line.range.location + line.range.length) continue;
        const CGFloat before =
            text.attributedSubstringFromRange(NSMakeRange(line.range.location, target - line.range.location)).size().width;
        const CGFloat through =
            text.attributedSubstringFromRange(NSMakeRange(line.range.location, target - line.range.location + 1))
                .size()
                .width;
        return CGPointMake(line.x + (before + through) / 2, textRect.origin.y + line.top + line.height / 2);
    }
    return std::nullopt;
}

void QVLoginPolicyLabel::setHighlighted(std::optional<size_t> link) {
    if (highlighted_ == link || !plainText_) return;
    highlighted_ = link;
    NSMutableAttributedString text(*plainText_);
    if (link) {
        NSAttributes attributes;
        attributes.backgroundColor = UIColor::whiteColor();
        text.addAttributes(attributes, links_[*link].range);
    }
    setAttributedText(text);
}

void QVLoginPolicyLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty()) return;
    auto link = linkIndexAtPoint(touches.front()->locationInView(this));
    if (!link) {
        UILabel::touchesBegan(touches, event);
        return;
    }
    setHighlighted(link);
}

void QVLoginPolicyLabel::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) UILabel::touchesMoved(touches, event);
}

void QVLoginPolicyLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) {
        UILabel::touchesEnded(touches, event);
        return;
    }
    const size_t pressed = *highlighted_;
    setHighlighted(std::nullopt);
    if (touches.empty() || linkIndexAtPoint(touches.front()->locationInView(this)) != pressed) return;
    if (auto action = links_[pressed].action) action();
}

void QVLoginPolicyLabel::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) UILabel::touchesCancelled(touches, event);
    setHighlighted(std::nullopt);
}

// ---------------------------------------------------------------- view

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
    std::weak_ptr<QVLoginPolicyView> weakSelf = self_as<QVLoginPolicyView>();
    checkButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->checkTapped();
        },
        UIControlEventTouchUpInside);
    addSubview(checkButton_);

    policyLabel_ = std::make_shared<QVLoginPolicyLabel>();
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
    const std::u16string whole = NSStringToUTF16(text);
    const std::pair<const char*, std::function<std::string()>> titles[] = {
        {kSoftwareTitle, &QVLoginPolicyView::softwareAgreementURL},
        {kPrivateTitle, &QVLoginPolicyView::privateAgreementURL},
    };
    for (const auto& [title, url] : titles) {
        const std::u16string needle = NSStringToUTF16(title);
        const size_t at = whole.find(needle);
        if (at == std::u16string::npos) continue;
        links.push_back({NSMakeRange(at, needle.size()), [url] {
                             JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url()}});
                         }});
    }
    policyLabel_->setLinks(std::move(links), JQStylePaletteColor(style->gray2()));
    addSubview(policyLabel_);
    setUserInteractionEnabled(true);
}

void QVLoginPolicyView::checkTapped() {
    agreed_ = !checkButton_->isSelected();
    checkButton_->setSelected(!checkButton_->isSelected());
}

void QVLoginPolicyView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    checkButton_->setFrame(CGRectMake(0, 0, 18, 18));
    const CGFloat left = 18 + 6;
    policyLabel_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, b.size.width - left), b.size.height));
    policyLabel_->sizeToFit();
}
