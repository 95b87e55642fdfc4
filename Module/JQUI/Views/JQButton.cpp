/*
 * Paints a button's background and border from colours kept per control state, while title colours
 * go straight to the base class. Changes of state and changes of colour both end in redraw, which
 * picks one state and applies what is stored for it. Hit testing and layout are overridden to
 * allow a larger touch area, blocking of touches and a fixed gap between title and image. The
 * looks are static functions that fill the state colours through small helpers and, in most cases,
 * then set up the layer. The restyling functions at the end change colours alone, so they suit a
 * button that already has its layer set.
 */
#include "JQUI/Views/JQButton.h"

#include <cmath>
#include <cstdlib>

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "JQFoundation/UIImage+JQColor.h"

OBJC_REGISTER(JQButton);

namespace {

// The looks read the palette afresh for every button they style.
using Palette = JQStyleConfiguration;

using C = std::optional<UIColor>;
// The looks fill this by position, so the order matters: normal, highlighted, disabled, selected.
// An empty slot means "do not touch".
struct StateColors {
    C normal, highlighted, disabled, selected;
};

// Empty slots are skipped, not cleared. When an existing button is restyled, a colour from its
// earlier look survives in each slot the new look leaves empty.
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

// States missing from the list keep the title colour they had. UIButton falls back to the normal
// colour for a state without its own, which several looks rely on.
void setTitles(JQButton& b, std::initializer_list<std::pair<UIControlState, UIColor>> colors) {
    for (const auto& [state, color] : colors) b.setTitleColor(color, state);
}

// The standard layer of the looks: a one-pixel border, radius 2, clipping.
void standardLayer(JQButton& b, bool cornerRadius = true) {
    b.layer()->setBorderWidth(jqui::hairline());
    // When the flag is false the radius is left as it is, not reset to 0.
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

// Chooses one state and takes both colours from it; there is no fallback to the normal colours. A
// button that is selected and pressed uses the highlighted pair, and if that pair is empty the
// colours already on screen stay.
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
    // Because an empty colour is skipped, setting a state's colour to nullopt does not wipe what
    // was painted before.
    if (*background) setBackgroundColor(*background);
    if (*border) layer()->setBorderColor((*border)->CGColor());
}

void JQButton::setHighlighted(bool highlighted) {
    // The base class goes first so that redraw reads the new state; the same order holds in
    // setSelected and setEnabled.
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
        // Enabling sets full opacity whatever the alpha was before, even if disabledAlpha_ is 0.
        setAlpha(1);
    } else if (disabledAlpha_ != 0) {
        setAlpha(disabledAlpha_);
    }
}

// ---------------------------------------------------------------- touches

bool JQButton::pointInside(CGPoint point, UIEvent*) const {
    // Positive insets push the edges outwards. For a 40 by 40 button with 10 on each side, x and y
    // may lie between -10 and 50. The comparisons are strict, so a point exactly on the edge is
    // outside.
    const UIEdgeInsets inset = customTouchInset(*this);
    const CGSize size = bounds().size;
    return -inset.left < point.x && point.x < size.width + inset.right && -inset.top < point.y &&
           point.y < size.height + inset.bottom;
}

std::shared_ptr<UIView> JQButton::hitTest(CGPoint point, UIEvent* event) {
    // Without blocking, the shared category function decides.
    if (!needBlockNextResponder_) return UIButton_jq_hitTest(*this, point, event);
    // These tests stand in for the base class ones. The enabled state is not among them, which is
    // why a disabled button still takes the touch.
    if (isHidden() || alpha() <= 0.01 || !pointInside(point, event)) return nullptr;
    const auto& subs = subviews();
    // Later subviews are drawn on top, so the walk goes backwards and the frontmost one is asked
    // first.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const auto sub = *it;  // a hit test may rearrange the subviews
        if (auto hit = sub->hitTest(sub->convertPointFromView(point, this), event)) return hit;
    }
    // No subview claimed the point, so the button takes it and nothing behind it gets the touch.
    // shared_from_this needs the button to be owned by a shared_ptr, as the factories arrange.
    return std::static_pointer_cast<UIView>(shared_from_this());
}

// ---------------------------------------------------------------- layout

void JQButton::layoutSubviews() {
    // The base layout runs first because it supplies the sizes of title and image; below, mainly
    // their origins are replaced.
    UIButton::layoutSubviews();
    const double m = labelAndImageMargin_;
    // A margin this close to zero counts as unset and keeps the base layout with its edge insets.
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
        // Title, gap and image are centred as one block. With W 100, image 20, title 40 and m 8
        // the title starts at 16 and ends at 56, and the image runs from 64 to 84, leaving 16 on
        // both sides.
        titleFrame.origin.x = (W - iw - tw - m) * 0.5;
        imageFrame.origin.x = CGRectGetMaxX(titleFrame) + m;
    } else {
        // Here m is negative, so adding it shrinks the free space and subtracting it below opens
        // the gap. With the same sizes and m -8 the image runs from 16 to 36 and the title from 44
        // to 84.
        imageFrame.origin.x = (W - iw - tw + m) * 0.5;
        titleFrame.origin.x = CGRectGetMaxX(imageFrame) - m;
    }
    imageFrame.origin.y = CGRectGetMidY(titleFrame) - imageFrame.size.height / 2;
    image->setFrame(imageFrame);
    // Rounding comes last, after the image was placed from the exact title frame. CGRectIntegral
    // grows the title to whole coordinates, so its text is not squeezed.
    title->setFrame(CGRectIntegral(titleFrame));
}

// Works from the frames as they are at the call and is not repeated later, so title, image and
// layout should be in place before it. With image width 20, title width 40 and space 6 the title
// insets are left -14 and right 20, the image insets left 40 and right -40. A labelAndImageMargin
// of 0.1 or more in size overrides the resulting positions in layoutSubviews.
void JQButton::layoutLeftTitleRightImageWithSpace(int space) {
    const CGFloat iw = std::trunc(imageView()->frame().size.width);
    const CGFloat tw = std::trunc(titleLabel()->frame().size.width);
    setTitleEdgeInsets(UIEdgeInsetsMake(0, space - iw, 0, iw));
    setImageEdgeInsets(UIEdgeInsetsMake(0, tw, 0, -tw));
}

// Also a one-time calculation from the current frames. The title's top inset pushes it down and
// the image's bottom inset lifts the image.
void JQButton::layoutTopTitleBottomImageWithSpace(int space) {
    const CGFloat iw = std::trunc(imageView()->frame().size.width);
    const CGFloat ih = std::trunc(imageView()->frame().size.height);
    const CGFloat tw = std::trunc(titleLabel()->frame().size.width);
    const CGFloat th = std::trunc(titleLabel()->frame().size.height);
    setTitleEdgeInsets(UIEdgeInsetsMake(space + ih, -iw, 0, 0));
    // The left inset keeps the fraction while the right one is cut to a whole number: a title 41
    // wide gives 20.5 and -20.
    setImageEdgeInsets(UIEdgeInsetsMake(0, titleLabel()->frame().size.width / 2, space + th,
                                        -static_cast<CGFloat>(static_cast<long>(tw / 2))));
}

// ---------------------------------------------------------------- looks

void JQButton::applyBlackHollow(JQButton& b) {
    // The selected slots are empty in this look, so entering the selected state repaints nothing.
    setBackgrounds(b, {JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::gray4), JQStylePaletteColor(&Palette::white), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::gray1)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::gray4)}});
    setBorders(b, {JQStylePaletteColor(&Palette::gray2), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::gray4), {}});
    standardLayer(b);
}

// Differs from applyBlackHollow in the normal and disabled backgrounds, which are clear so that
// the view behind shows through.
void JQButton::applyBlackHollowClear(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::gray4), JQStylePaletteColor(&Palette::clear), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::gray1)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::gray4)}});
    setBorders(b, {JQStylePaletteColor(&Palette::gray2), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::gray4), {}});
    standardLayer(b);
}

// Pressed and selected look alike: the background stays white while title and border turn to the
// brand colour. It fills the selected slots, so it can serve as a toggle.
void JQButton::applyBlackHollowWithRedHighted(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::gray4),
                       JQStylePaletteColor(&Palette::white)});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::gray1)}, {H, JQStylePaletteColor(&Palette::brand)},
                  {D, JQStylePaletteColor(&Palette::gray4)}, {S, JQStylePaletteColor(&Palette::brand)}});
    setBorders(b, {JQStylePaletteColor(&Palette::gray2), JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::gray4),
                   JQStylePaletteColor(&Palette::brand)});
    standardLayer(b);
}

// The highlighted slots are empty on purpose of the scheme here: pressing is shown by a background
// image, and the stored colour below it stays as it was.
void JQButton::applyBlackHollowWithSelecteState(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::clear), {}, {}, JQStylePaletteColor(&Palette::gray2)});
    // The combined state needs its own entry. Without it, pressing a selected button would fall
    // back to the normal gray1 title.
    setTitles(b, {{N, JQStylePaletteColor(&Palette::gray1)}, {S, JQStylePaletteColor(&Palette::white)},
                  {S | H, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::gray2), {}, {}, JQStylePaletteColor(&Palette::gray2)});
    // Set for plain highlighted only, so a selected button keeps its gray2 fill while pressed.
    b.setBackgroundImage(UIImage_imageWithColor(JQStylePaletteColor(&Palette::background1)), H);
    standardLayer(b, false);
}

// Same scheme as applyBlackHollowWithSelecteState, with a fixed red in place of gray2 for the
// selected background and border.
void JQButton::applyRedHollowWithSelecteState(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::clear), {}, {}, jqui::hexColor(0xC6171D)});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::gray1)}, {S, JQStylePaletteColor(&Palette::white)},
                  {S | H, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::gray2), {}, {}, jqui::hexColor(0xC6171D)});
    b.setBackgroundImage(UIImage_imageWithColor(JQStylePaletteColor(&Palette::background1)), H);
    standardLayer(b, false);
}

// Pressing inverts the look: brand fill, white title and no visible border.
void JQButton::applyRedHollow(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::white), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::brand)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::gray4)}});
    setBorders(b, {JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::gray4), {}});
    standardLayer(b);
}

// applyRedHollow with clear instead of white behind the title in the normal and disabled states.
void JQButton::applyRedClearHollow(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::clear), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::brand)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::gray4)}});
    setBorders(b, {JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::gray4), {}});
    standardLayer(b);
}

// Pressing only tints the background; title and border keep the brand colour, so no inversion
// takes place.
void JQButton::applyRedClearHollowMailLogin(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::clear), jqui::hexColor(0xFFEFEF), JQStylePaletteColor(&Palette::clear), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::brand)}, {H, JQStylePaletteColor(&Palette::brand)}, {D, JQStylePaletteColor(&Palette::gray4)}});
    setBorders(b, {JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::gray4), {}});
    standardLayer(b);
}

// Has no disabled colours: disabling repaints nothing and the title falls back to the normal
// yellow. A caller can set disabledAlpha to make the state visible.
void JQButton::applyYellowHollow(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::yellow), {}, {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::yellow)}, {H, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::yellow), JQStylePaletteColor(&Palette::yellow), {}, {}});
    standardLayer(b);
}

// Border and background share one colour in each state, so the border blends into the fill.
// Disabled is left unset as in applyYellowHollow.
void JQButton::applyYellowFill(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::yellow), jqui::hexColor(0xDB8015), {}, {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {H, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::yellow), jqui::hexColor(0xDB8015), {}, {}});
    standardLayer(b);
}

// The border keeps its width but is clear in the three states given, which leaves the fill alone
// to show the state.
void JQButton::applyRedFill(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::brand), jqui::hexColor(0xC6171D), JQStylePaletteColor(&Palette::gray4), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
    standardLayer(b);
}

// A filled look in spite of its name: it matches applyRedFill except for the two lighter reds of
// the normal and highlighted backgrounds.
void JQButton::applyLightRedHollow(JQButton& b) {
    setBackgrounds(b, {jqui::hexColor(0xEC6F73), jqui::hexColor(0xD36367), JQStylePaletteColor(&Palette::gray4), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
    standardLayer(b);
}

// Disabling keeps the brand background and shows only in the title, which drops to half opacity.
// The highlighted title is not set and falls back to white.
void JQButton::applyRedButtonWhiteWhenDisable(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::brand), jqui::hexColor(0xC6171D), JQStylePaletteColor(&Palette::brand), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::white).colorWithAlphaComponent(0.5)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
    standardLayer(b);
}

// The same idea as applyRedButtonWhiteWhenDisable in blue, but the disabled title is an opaque
// light blue instead of a translucent white.
void JQButton::applyBlueButtonWhiteWhenDisable(JQButton& b) {
    setBackgrounds(b, {jqui::hexColor(0x03A9F4), jqui::hexColor(0x0297DB), jqui::hexColor(0x03A9F4), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {D, jqui::hexColor(0x81D4F9)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
    standardLayer(b);
}

// The caller's colour covers normal and highlighted; the disabled title is gray4 whatever was
// passed. standardLayer is not called, so the layer keeps its defaults.
void JQButton::applyGrayFill(JQButton& b, const UIColor& titleColor) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::white), jqui::hexColor(0xF9F9F9), JQStylePaletteColor(&Palette::white), {}});
    setTitles(b, {{N, titleColor}, {H, titleColor}, {D, JQStylePaletteColor(&Palette::gray4)}});
}

// No highlighted background is given, so a press leaves the background alone. Disabling turns it
// white and leaves the border as painted.
void JQButton::applyNewAddress(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::clear), {}, JQStylePaletteColor(&Palette::white), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::brand)}});
    setBorders(b, {JQStylePaletteColor(&Palette::brand), JQStylePaletteColor(&Palette::brand), {}, {}});
    // The lookup may yield no font, and the label then keeps the one it has.
    if (auto font = JQStyleSpec::fontWithFontCode("14_regular")) b.titleLabel()->setFont(*font);
    standardLayer(b);
}

void JQButton::applyRedeem(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::brand), jqui::hexColor(0xC6171D), JQStylePaletteColor(&Palette::brand), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {D, jqui::hexColor(0xCB7A7A)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
    if (auto font = JQStyleSpec::fontWithFontCode("12_regular")) b.titleLabel()->setFont(*font);
    standardLayer(b);
    // Must follow standardLayer, which would otherwise put the radius back to 2.
    b.layer()->setCornerRadius(12);
}

// No disabled background or selected colours are given, so disabling leaves the current fill in
// place under a white title.
void JQButton::applyGoldenFill(JQButton& b) {
    setBackgrounds(b, {jqui::hexColor(0xB09E7A), jqui::hexColor(0xA79573), {}, {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
    standardLayer(b);
}

// ---------------------------------------------------------------- restyling

void JQButton::changeToRedHollowButton(JQButton& b) {
    // Gives the colours of applyRedFill, a filled look, without touching the layer. Selected
    // colours of the earlier look remain.
    setBackgrounds(b, {JQStylePaletteColor(&Palette::brand), jqui::hexColor(0xC6171D), JQStylePaletteColor(&Palette::gray4), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::white)}, {H, JQStylePaletteColor(&Palette::white)}});
    setBorders(b, {JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::clear), {}});
}

// Writes the colours of applyBlackHollow, covering the same slots as changeToRedHollowButton, so a
// button can be switched between the two.
void JQButton::changeToBlackHollowButton(JQButton& b) {
    setBackgrounds(b, {JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::gray4), JQStylePaletteColor(&Palette::white), {}});
    setTitles(b, {{N, JQStylePaletteColor(&Palette::gray1)}, {H, JQStylePaletteColor(&Palette::white)}, {D, JQStylePaletteColor(&Palette::gray4)}});
    setBorders(b, {JQStylePaletteColor(&Palette::gray2), JQStylePaletteColor(&Palette::clear), JQStylePaletteColor(&Palette::gray4), {}});
}

// Replaces three values and keeps the rest, such as the normal background and the disabled
// colours. It therefore needs a button that already wears a hollow look.
void JQButton::changeToHighlightRedHollowButton(JQButton& b) {
    b.setHighlightedBackgroundColor(JQStylePaletteColor(&Palette::brand));
    b.setTitleColor(JQStylePaletteColor(&Palette::brand), N);
    b.setNormalBorderColor(JQStylePaletteColor(&Palette::brand));
}

// Writes the same three slots as changeToHighlightRedHollowButton, so each of the two fully
// replaces what the other set.
void JQButton::changeToHighlightBlackHollowButton(JQButton& b) {
    b.setHighlightedBackgroundColor(JQStylePaletteColor(&Palette::gray4));
    b.setTitleColor(JQStylePaletteColor(&Palette::gray1), N);
    // A half-transparent mask colour, not the gray2 of applyBlackHollow, so switching to red and
    // back does not restore that look's border exactly.
    b.setNormalBorderColor(JQStylePaletteColor(&Palette::blackmask).colorWithAlphaComponent(0.5));
}
