// Colours as values: sRGB components in 0..1 with alpha, or a grey level
// with alpha (the "white" colours). Components given outside 0..1 are
// clamped. A missing colour (the platform's nil) is an empty
// std::optional<UIColor>.
#pragma once

#include <array>
#include <string>

#include "Graphics/CGColor.h"
#include "Graphics/CGGeometry.h"

class UIColor {
public:
    // Opaque black.
    UIColor() = default;
    explicit UIColor(const ::CGColor& color);

    static UIColor colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static UIColor colorWithWhite(CGFloat white, CGFloat alpha);
    // Hue, saturation and brightness in 0..1.
    static UIColor colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    static UIColor colorWithCGColor(const ::CGColor& color) { return UIColor(color); }
    // A colour that paints the picture, tiled at size points a tile from the
    // painted area's origin (an empty picture or size paints nothing).
    static UIColor colorWithPatternImage(const std::shared_ptr<const CGImage>& image, CGSize size);
    // The pattern's picture, or nullptr for a plain colour.
    const std::shared_ptr<const CGImage>& patternImage() const { return cg_.pattern; }

    static UIColor clearColor();      // white 0, alpha 0
    static UIColor blackColor();      // white 0
    static UIColor whiteColor();      // white 1
    static UIColor darkGrayColor();   // white 1/3
    static UIColor grayColor();       // white 0.5
    static UIColor lightGrayColor();  // white 2/3
    static UIColor redColor();
    static UIColor greenColor();
    static UIColor blueColor();
    static UIColor cyanColor();
    static UIColor yellowColor();
    static UIColor magentaColor();
    static UIColor orangeColor();  // 1, 0.5, 0
    static UIColor purpleColor();  // 0.5, 0, 0.5
    static UIColor brownColor();   // 0.6, 0.4, 0.2

    UIColor colorWithAlphaComponent(CGFloat alpha) const;

    // Components in RGB (a grey converts); always succeeds here. Any pointer may be null.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // Only grey colours answer their white level; RGB colours answer false.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;

    CGFloat red() const;
    CGFloat green() const;
    CGFloat blue() const;
    CGFloat alpha() const { return cg_.space == CGColorSpaceModel::RGB ? cg_.components[3] : cg_.components[1]; }

    const ::CGColor& CGColor() const { return cg_; }

    // Same colour space and the same components: a grey is not equal to the
    // RGB colour that looks the same, as on the platform.
    bool isEqual(const UIColor& other) const { return cg_ == other.cg_; }
    bool operator==(const UIColor& other) const { return isEqual(other); }

    // "UIExtendedSRGBColorSpace 1 0 0 1" or "UIExtendedGrayColorSpace 1 1".
    std::string description() const;

    // Makes this colour the fill and stroke (set), fill (setFill) or stroke
    // (setStroke) colour of the current drawing context.
    void set() const;
    void setFill() const;
    void setStroke() const;

private:
    ::CGColor cg_{CGColorSpaceModel::Monochrome, {0, 1, 0, 0}, nullptr, {0, 0}};
};
