/*
 * Turns the ways of naming a colour into one stored CGColor, either four RGB components or a grey
 * level with alpha, and reads it back in other forms. The factories end in the converting
 * constructor, which settles the colour space and carries a pattern along. The position of alpha
 * depends on the space, so code touching the components checks the space first. Setting a colour
 * hands the stored value to the current drawing context.
 */
#include "Graphics/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/CGContext.h"

namespace {

// NaN needs its own test, since its comparisons are false and std::clamp would hand it back
// unchanged.
CGFloat unit(CGFloat v) { return std::isnan(v) ? 0 : std::clamp<CGFloat>(v, 0, 1); }

// Six significant digits without trailing zeros: 1 prints as "1" and 1/3 as "0.333333".
std::string num(CGFloat v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

UIColor::UIColor(const ::CGColor& color) {
    // Whatever is not RGB is read as grey, with the level at index 0 and alpha at index 1.
    cg_ = color.space == CGColorSpaceModel::RGB
              ? CGColorCreateSRGB(color.components[0], color.components[1], color.components[2], color.components[3])
              : CGColorCreateGenericGray(color.components[0], color.components[1]);
    // The creation calls above take only components, so the pattern must be copied separately or a
    // picture colour would turn plain.
    cg_.pattern = color.pattern;
    cg_.patternSize = color.patternSize;
}

UIColor UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return UIColor(CGColorCreateSRGB(red, green, blue, alpha));
}

UIColor UIColor::colorWithWhite(CGFloat white, CGFloat alpha) { return UIColor(CGColorCreateGenericGray(white, alpha)); }

UIColor UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha) {
    hue = unit(hue);
    saturation = unit(saturation);
    brightness = unit(brightness);
    // Hue 1 is the same red as hue 0; wrapping it keeps the sector within 0 to 5.
    const CGFloat h = (hue >= 1 ? 0 : hue) * 6;
    const int sector = static_cast<int>(std::floor(h));
    // The fraction f says how far the hue has moved through its sixth of the wheel. Hue 0.25 at
    // full saturation and brightness gives h 1.5, sector 1 and f 0.5, so p is 0, q is 0.5 and the
    // result is (0.5, 1, 0).
    const CGFloat f = h - sector;
    const CGFloat p = brightness * (1 - saturation);
    const CGFloat q = brightness * (1 - saturation * f);
    const CGFloat t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
        case 0: return colorWithRed(brightness, t, p, alpha);
        case 1: return colorWithRed(q, brightness, p, alpha);
        case 2: return colorWithRed(p, brightness, t, alpha);
        case 3: return colorWithRed(p, q, brightness, alpha);
        case 4: return colorWithRed(t, p, brightness, alpha);
        default: return colorWithRed(brightness, p, q, alpha);
    }
}

UIColor UIColor::clearColor() { return colorWithWhite(0, 0); }
UIColor UIColor::blackColor() { return colorWithWhite(0, 1); }
UIColor UIColor::whiteColor() { return colorWithWhite(1, 1); }
UIColor UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
UIColor UIColor::grayColor() { return colorWithWhite(0.5, 1); }
UIColor UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
UIColor UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
UIColor UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
UIColor UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
UIColor UIColor::cyanColor() { return colorWithRed(0, 1, 1, 1); }
UIColor UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
UIColor UIColor::magentaColor() { return colorWithRed(1, 0, 1, 1); }
UIColor UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }
UIColor UIColor::purpleColor() { return colorWithRed(0.5, 0, 0.5, 1); }
UIColor UIColor::brownColor() { return colorWithRed(0.6, 0.4, 0.2, 1); }

UIColor UIColor::colorWithPatternImage(const std::shared_ptr<const CGImage>& image, CGSize size) {
    ::CGColor cg{CGColorSpaceModel::RGB, {0, 0, 0, 1}, nullptr, {0, 0}};
    cg.pattern = image;
    cg.patternSize = size;
    return UIColor(cg);
}

UIColor UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    ::CGColor c = cg_;
    // Alpha sits last in its space, at index 3 for RGB and 1 for grey. A pattern stays in the
    // copy.
    c.components[c.space == CGColorSpaceModel::RGB ? 3 : 1] = unit(alpha);
    return UIColor(c);
}

// Index 0 holds red or the grey level, so no test of the space is needed.
CGFloat UIColor::red() const { return cg_.components[0]; }
CGFloat UIColor::green() const { return cg_.space == CGColorSpaceModel::RGB ? cg_.components[1] : cg_.components[0]; }
CGFloat UIColor::blue() const { return cg_.space == CGColorSpaceModel::RGB ? cg_.components[2] : cg_.components[0]; }

bool UIColor::getRed(CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) const {
    if (r) *r = red();
    if (g) *g = green();
    if (b) *b = blue();
    if (a) *a = alpha();
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* a) const {
    // Returns before writing, so the caller's variables keep their values.
    if (cg_.space != CGColorSpaceModel::Monochrome) return false;
    if (white) *white = cg_.components[0];
    if (a) *a = cg_.components[1];
    return true;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* a) const {
    const CGFloat r = red(), g = green(), b = blue();
    const CGFloat mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    CGFloat h = 0;
    // With equal components there is no hue to find and d would divide by zero; hue stays 0.
    if (d > 0) {
        if (mx == r) {
            // Between magenta and red this is negative: (1, 0, 0.5) gives -0.5, then -0.083 after
            // the division by 6, and adding 1 makes it 0.917. The offsets 2 and 4 below place pure
            // green at 1/3 and pure blue at 2/3.
            h = std::fmod((g - b) / d, 6.0);
        } else if (mx == g) {
            h = (b - r) / d + 2;
        } else {
            h = (r - g) / d + 4;
        }
        h /= 6;
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    // Black has no largest component to divide by and reports saturation 0.
    if (saturation) *saturation = mx > 0 ? d / mx : 0;
    if (brightness) *brightness = mx;
    if (a) *a = alpha();
    return true;
}

std::string UIColor::description() const {
    if (cg_.space == CGColorSpaceModel::Monochrome) {
        return "UIExtendedGrayColorSpace " + num(cg_.components[0]) + " " + num(cg_.components[1]);
    }
    return "UIExtendedSRGBColorSpace " + num(cg_.components[0]) + " " + num(cg_.components[1]) + " " +
           num(cg_.components[2]) + " " + num(cg_.components[3]);
}

void UIColor::set() const {
    setFill();
    setStroke();
}

void UIColor::setFill() const { CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), cg_); }

void UIColor::setStroke() const { CGContextSetStrokeColorWithColor(UIGraphicsGetCurrentContext(), cg_); }
