#include "JQUI/Views/JQButton.h"

#include <cmath>
#include <cstdlib>

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQButton);

UIColor JQUIPaletteColor(const std::string& code) {
    return JQStyleSpec::colorWithColorCode(code).value_or(UIColor::clearColor());
}

UIColor JQUIHexColor(unsigned rgb, CGFloat alpha) {
    return UIColor::colorWithRed(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

namespace {

using Palette = std::string (JQStyleConfiguration::*)() const;
UIColor pal(Palette field) { return JQUIPaletteColor((*JQStyleConfiguration::sharedInstance().*field)()); }
UIColor hex(unsigned rgb) { return JQUIHexColor(rgb); }

using C = std::optional<UIColor>;
struct StateColors {
    C normal, highlighted, disabled, selected;
};

void setBackgrounds(JQButton& b, const StateColors& c) {
    if (c.normal) b.setNormalBackgroundColor(c.normal);
    if (c.highlighted) b.setHighlightedBackgroundColor(c.highlighted);
    if (c.disabled) b.setDisabledBackgroundColor(c.disabled);
    if (c.selected) b.setSelectedBackgroundColor(c.selected);
}

void setBorders(JQButton& b, const StateColors& c) {
    if (c.normal) b.setNormalBorderColor(c.normal);
    if (c.highlighted) b.setHighlightedBorderColor(c.highlighted);
    if (c.disabled) b.setDisabledBorderColor(c.disabled);
    if (c.selected) b.setSelectedBorderColor(c.selected);
}

void setTitles(JQButton& b, std::initializer_list<std::pair<UIControlState, UIColor>> colors) {
    for (const auto& [state, color] : colors) b.setTitleColor(color, state);
}

// The standard layer of the looks: a one-pixel border, radius 2, clipping.
void standardLayer(JQButton& b, bool cornerRadius = true) {
    b.layer()->setBorderWidth(1.0 / UIScreen::mainScreen()->scale());
    if (cornerRadius) b.layer()->setCornerRadius(2);
    b.setClipsToBounds(true);
}

constexpr UIControlState N = UIControlStateNormal;
constexpr UIControlState H = UIControlStateHighlighted;
constexpr UIControlState D = UIControlStateDisabled;
constexpr UIControlState S = UIControlStateSelected;

}  // namespace

// ---------------------------------------------------------------- state colours

void JQButton::setNormalBackgroundColor(std::optional<UIColor> c) { normalBackgroundColor_ = std::move(c); redraw(); }
void JQButton::setHighlightedBackgroundColor(std::optional<UIColor> c) { highlightedBackgroundColor_ = std::move(c); redraw(); }
void JQButton::setSelectedBackgroundColor(std::optional<UIColor> c) { selectedBackgroundColor_ = std::move(c); redraw(); }
void JQButton::setDisabledBackgroundColor(std::optional<UIColor> c) { disabledBackgroundColor_ = std::move(c); redraw(); }
void JQButton::setNormalBorderColor(std::optional<UIColor> c) { normalBorderColor_ = std::move(c); redraw(); }
void JQButton::setHighlightedBorderColor(std::optional<UIColor> c) { highlightedBorderColor_ = std::move(c); redraw(); }
void JQButton::setSelectedBorderColor(std::optional<UIColor> c) { selectedBorderColor_ = std::move(c); redraw(); }
void JQButton::setDisabledBorderColor(std::optional<UIColor> c) { disabledBorderColor_ = std::move(c); redraw(); }

void JQButton::redraw() {
    const std::optional<UIColor>* background = &normalBackgroundColor_;
    const std::optional<UIColor>* border = &normalBorderColor_;
    if (isHighlighted()) {
        background = &highlightedBackgroundColor_;
        border = &highlightedBorderColor_;
    } else if (!isEnabled()) {
        background = &disabledBackgroundColor_;
        border = &disabledBorderColor_;
    } else if (isSelected()) {
        background = &selectedBackgroundColor_;
        border = &selectedBorderColor_;
    }
    if (*background) setBackgroundColor(*background);
    if (*border) layer()->setBorderColor((*border)->CGColor());
}

void JQButton::setHighlighted(bool highlighted) {
    UIButton::setHighlighted(highlighted);
    redraw();
}

void JQButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    redraw();
}

void JQButton::setEnabled(bool enabled) {
    UIButton::setEnabled(enabled);
    redraw();
    if (enabled) {
        setAlpha(1);
    } else if (disabledAlpha_ != 0) {
        setAlpha(disabledAlpha_);
    }
}

// ---------------------------------------------------------------- touches

bool JQButton::pointInside(CGPoint point, UIEvent*) const {
    const UIEdgeInsets inset = customTouchInset(*this);
    const CGSize size = bounds().size;
    return -inset.left < point.x && point.x < size.width + inset.right && -inset.top < point.y &&
           point.y < size.height + inset.bottom;
}

std::shared_ptr<UIView> JQButton::hitTest(CGPoint point, UIEvent* event) {
    if (!needBlockNextResponder_) return UIButton_jq_hitTest(*this, point, event);
    if (isHidden() || alpha() <= 0.01 || !pointInside(point, event)) return nullptr;
    const auto& subs = subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const auto sub = *it;  // a hit test may rearrange the subviews
        if (auto hit = sub->hitTest(sub->convertPointFromView(point, this), event)) return hit;
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

// ---------------------------------------------------------------- layout

void JQButton::layoutSubviews() {
    UIButton::layoutSubviews();
    const double m = labelAndImageMargin_;
    if (std::fabs(m) < 0.1) return;
    const auto& title = titleLabel();
    const auto& image = imageView();
    const CGFloat W = bounds().size.width;
    const CGFloat Hgt = bounds().size.height;

    CGRect titleFrame = title->frame();
    titleFrame.origin.y = Hgt / 2 - titleFrame.size.height / 2;
    CGRect imageFrame = image->frame();
    const CGFloat iw = imageFrame.size.width;
    const CGFloat tw = titleFrame.size.width;
    if (m > 0) {
        titleFrame.origin.x = (W - iw - tw - m) * 0.5;
        imageFrame.origin.x = CGRectGetMaxX(titleFrame) + m;
    } else {
        imageFrame.origin.x = (W - iw - tw + m) * 0.5;
        titleFrame.origin.x = CGRectGetMaxX(imageFrame) - m;
    }
    imageFrame.origin.y = CGRectGetMidY(titleFrame) - imageFrame.size.height / 2;
    image->setFrame(imageFrame);
    title->setFrame(CGRectIntegral(titleFrame));
}

void JQButton::layoutLeftTitleRightImageWithSpace(int space) {
    const CGFloat iw = std::trunc(imageView()->frame().size.width);
    const CGFloat tw = std::trunc(titleLabel()->frame().size.width);
    setTitleEdgeInsets(UIEdgeInsetsMake(0, space - iw, 0, iw));
    setImageEdgeInsets(UIEdgeInsetsMake(0, tw, 0, -tw));
}

void JQButton::layoutTopTitleBottomImageWithSpace(int space) {
    const CGFloat iw = std::trunc(imageView()->frame().size.width);
    const CGFloat ih = std::trunc(imageView()->frame().size.height);
    const CGFloat tw = std::trunc(titleLabel()->frame().size.width);
    const CGFloat th = std::trunc(titleLabel()->frame().size.height);
    setTitleEdgeInsets(UIEdgeInsetsMake(space + ih, -iw, 0, 0));
    setImageEdgeInsets(UIEdgeInsetsMake(0, titleLabel()->frame().size.width / 2, space + th,
                                        -static_cast<CGFloat>(static_cast<long>(tw / 2))));
}

// ---------------------------------------------------------------- looks

void JQButton::applyBlackHollow(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::white), pal(&JQStyleConfiguration::gray4), pal(&JQStyleConfiguration::white), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::gray1)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::gray4)}});
    setBorders(b, {pal(&JQStyleConfiguration::gray2), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::gray4), {}});
    standardLayer(b);
}

void JQButton::applyBlackHollowClear(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::gray4), pal(&JQStyleConfiguration::clear), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::gray1)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::gray4)}});
    setBorders(b, {pal(&JQStyleConfiguration::gray2), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::gray4), {}});
    standardLayer(b);
}

void JQButton::applyBlackHollowWithRedHighted(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::white), pal(&JQStyleConfiguration::white), pal(&JQStyleConfiguration::gray4),
                       pal(&JQStyleConfiguration::white)});
    setTitles(b, {{N, pal(&JQStyleConfiguration::gray1)}, {H, pal(&JQStyleConfiguration::brand)},
                  {D, pal(&JQStyleConfiguration::gray4)}, {S, pal(&JQStyleConfiguration::brand)}});
    setBorders(b, {pal(&JQStyleConfiguration::gray2), pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::gray4),
                   pal(&JQStyleConfiguration::brand)});
    standardLayer(b);
}

void JQButton::applyBlackHollowWithSelecteState(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::clear), {}, {}, pal(&JQStyleConfiguration::gray2)});
    setTitles(b, {{N, pal(&JQStyleConfiguration::gray1)}, {S, pal(&JQStyleConfiguration::white)},
                  {S | H, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::gray2), {}, {}, pal(&JQStyleConfiguration::gray2)});
    b.setBackgroundImage(UIImage_imageWithColor(pal(&JQStyleConfiguration::background1)), H);
    standardLayer(b, false);
}

void JQButton::applyRedHollowWithSelecteState(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::clear), {}, {}, hex(0xC6171D)});
    setTitles(b, {{N, pal(&JQStyleConfiguration::gray1)}, {S, pal(&JQStyleConfiguration::white)},
                  {S | H, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::gray2), {}, {}, hex(0xC6171D)});
    b.setBackgroundImage(UIImage_imageWithColor(pal(&JQStyleConfiguration::background1)), H);
    standardLayer(b, false);
}

void JQButton::applyRedHollow(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::white), pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::white), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::brand)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::gray4)}});
    setBorders(b, {pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::gray4), {}});
    standardLayer(b);
}

void JQButton::applyRedClearHollow(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::clear), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::brand)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::gray4)}});
    setBorders(b, {pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::gray4), {}});
    standardLayer(b);
}

void JQButton::applyRedClearHollowMailLogin(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::clear), hex(0xFFEFEF), pal(&JQStyleConfiguration::clear), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::brand)}, {H, pal(&JQStyleConfiguration::brand)}, {D, pal(&JQStyleConfiguration::gray4)}});
    setBorders(b, {pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::gray4), {}});
    standardLayer(b);
}

void JQButton::applyYellowHollow(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::white), pal(&JQStyleConfiguration::yellow), {}, {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::yellow)}, {H, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::yellow), pal(&JQStyleConfiguration::yellow), {}, {}});
    standardLayer(b);
}

void JQButton::applyYellowFill(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::yellow), hex(0xDB8015), {}, {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {H, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::yellow), hex(0xDB8015), {}, {}});
    standardLayer(b);
}

void JQButton::applyRedFill(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::brand), hex(0xC6171D), pal(&JQStyleConfiguration::gray4), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
    standardLayer(b);
}

void JQButton::applyLightRedHollow(JQButton& b) {
    setBackgrounds(b, {hex(0xEC6F73), hex(0xD36367), pal(&JQStyleConfiguration::gray4), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
    standardLayer(b);
}

void JQButton::applyRedButtonWhiteWhenDisable(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::brand), hex(0xC6171D), pal(&JQStyleConfiguration::brand), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::white).colorWithAlphaComponent(0.5)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
    standardLayer(b);
}

void JQButton::applyBlueButtonWhiteWhenDisable(JQButton& b) {
    setBackgrounds(b, {hex(0x03A9F4), hex(0x0297DB), hex(0x03A9F4), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {D, hex(0x81D4F9)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
    standardLayer(b);
}

void JQButton::applyGrayFill(JQButton& b, const UIColor& titleColor) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::white), hex(0xF9F9F9), pal(&JQStyleConfiguration::white), {}});
    setTitles(b, {{N, titleColor}, {H, titleColor}, {D, pal(&JQStyleConfiguration::gray4)}});
}

void JQButton::applyNewAddress(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::clear), {}, pal(&JQStyleConfiguration::white), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::brand)}});
    setBorders(b, {pal(&JQStyleConfiguration::brand), pal(&JQStyleConfiguration::brand), {}, {}});
    if (auto font = JQStyleSpec::fontWithFontCode("14_regular")) b.titleLabel()->setFont(*font);
    standardLayer(b);
}

void JQButton::applyRedeem(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::brand), hex(0xC6171D), pal(&JQStyleConfiguration::brand), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {D, hex(0xCB7A7A)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
    if (auto font = JQStyleSpec::fontWithFontCode("12_regular")) b.titleLabel()->setFont(*font);
    standardLayer(b);
    b.layer()->setCornerRadius(12);
}

void JQButton::applyGoldenFill(JQButton& b) {
    setBackgrounds(b, {hex(0xB09E7A), hex(0xA79573), {}, {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
    standardLayer(b);
}

// ---------------------------------------------------------------- restyling

void JQButton::changeToRedHollowButton(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::brand), hex(0xC6171D), pal(&JQStyleConfiguration::gray4), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::white)}, {H, pal(&JQStyleConfiguration::white)}});
    setBorders(b, {pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::clear), {}});
}

void JQButton::changeToBlackHollowButton(JQButton& b) {
    setBackgrounds(b, {pal(&JQStyleConfiguration::white), pal(&JQStyleConfiguration::gray4), pal(&JQStyleConfiguration::white), {}});
    setTitles(b, {{N, pal(&JQStyleConfiguration::gray1)}, {H, pal(&JQStyleConfiguration::white)}, {D, pal(&JQStyleConfiguration::gray4)}});
    setBorders(b, {pal(&JQStyleConfiguration::gray2), pal(&JQStyleConfiguration::clear), pal(&JQStyleConfiguration::gray4), {}});
}

void JQButton::changeToHighlightRedHollowButton(JQButton& b) {
    b.setHighlightedBackgroundColor(pal(&JQStyleConfiguration::brand));
    b.setTitleColor(pal(&JQStyleConfiguration::brand), N);
    b.setNormalBorderColor(pal(&JQStyleConfiguration::brand));
}

void JQButton::changeToHighlightBlackHollowButton(JQButton& b) {
    b.setHighlightedBackgroundColor(pal(&JQStyleConfiguration::gray4));
    b.setTitleColor(pal(&JQStyleConfiguration::gray1), N);
    b.setNormalBorderColor(pal(&JQStyleConfiguration::blackmask).colorWithAlphaComponent(0.5));
}

std::shared_ptr<UIButton> UIButton_jq_scrollToTopButton() {
    auto button = std::make_shared<UIButton>();
    auto normal = UIImage_jq_imageNamed("homepage_ic_stick_nor", "JQUI");
    button->setBackgroundImage(normal, UIControlStateNormal);
    button->setBackgroundImage(UIImage_jq_imageNamed("homepage_ic_stick_pressed", "JQUI"), UIControlStateHighlighted);
    CGRect bounds = button->bounds();
    bounds.size = normal ? normal->size() : CGSizeZero;
    button->setBounds(bounds);
    return button;
}
