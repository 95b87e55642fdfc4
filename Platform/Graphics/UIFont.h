// Fonts as values: a face (family, weight, slant) at a point size, with the
// metrics text layout uses.
//
// The system font is the family list "DejaVu Sans, WenQuanYi Micro Hei":
// Latin text in DejaVu Sans, Chinese, Japanese and Korean text in WenQuanYi
// Micro Hei, both from Debian font packages. Its weights resolve to the
// nearest installed face (DejaVu Sans has ExtraLight, Book and Bold; a
// weight without a face of its own, like Semibold, takes the nearest
// heavier one, and faces without a bold cut are emboldened).
//
// Finding fonts:
//  - fontWithName answers a font only when a face of that name is installed
//    or registered (CTFontManagerRegisterFontsForURL): matched without
//    regard to case against PostScript names, full names and font file
//    names without extension ("gilroy-regular"). An unknown name answers
//    nullopt, so callers see a missing font as missing.
//  - fontWithDescriptor always answers a font: a family that is not on the
//    machine (a brand family not shipped yet, say) keeps its name and
//    metrics requests but draws with the system font, and so does any
//    character the family has no glyph for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"

using UIFontWeight = CGFloat;
inline constexpr UIFontWeight UIFontWeightUltraLight = -0.8;
inline constexpr UIFontWeight UIFontWeightThin = -0.6;
inline constexpr UIFontWeight UIFontWeightLight = -0.4;
inline constexpr UIFontWeight UIFontWeightRegular = 0.0;
inline constexpr UIFontWeight UIFontWeightMedium = 0.23;
inline constexpr UIFontWeight UIFontWeightSemibold = 0.3;
inline constexpr UIFontWeight UIFontWeightBold = 0.4;
inline constexpr UIFontWeight UIFontWeightHeavy = 0.56;
inline constexpr UIFontWeight UIFontWeightBlack = 0.62;

// What fontWithDescriptor looks for.
struct UIFontDescriptor {
    std::string family;
    UIFontWeight weight = UIFontWeightRegular;
    bool italic = false;
    bool operator==(const UIFontDescriptor&) const = default;
};

class UIFont {
public:
    // The system font at 17 points (the size labels start with).
    UIFont() = default;

    static UIFont systemFontOfSize(CGFloat size);
    static UIFont systemFontOfSizeWeight(CGFloat size, UIFontWeight weight);
    static UIFont boldSystemFontOfSize(CGFloat size);
    static UIFont italicSystemFontOfSize(CGFloat size);
    static std::optional<UIFont> fontWithName(const std::string& name, CGFloat size);
    static UIFont fontWithDescriptor(const UIFontDescriptor& descriptor, CGFloat size);
    UIFont fontWithSize(CGFloat size) const;

    // Families installed or registered, sorted; the faces of one family by
    // PostScript name.
    static std::vector<std::string> familyNames();
    static std::vector<std::string> fontNamesForFamilyName(const std::string& family);

    // The PostScript name of the face ("DejaVuSans-Bold"); system fonts are
    // "System-<Weight>" (fontWithName answers them back).
    const std::string& fontName() const { return fontName_; }
    const std::string& familyName() const { return familyName_; }
    CGFloat pointSize() const { return pointSize_; }
    UIFontWeight weight() const { return weight_; }
    bool isItalic() const { return italic_; }
    bool isSystemFont() const { return system_; }

    // Metrics in points: ascender above the baseline, descender below it
    // (negative), the font's own line gap, and their sum as lineHeight.
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat leading() const;
    CGFloat lineHeight() const;

    bool isEqual(const UIFont& other) const { return fontName_ == other.fontName_ && pointSize_ == other.pointSize_; }
    bool operator==(const UIFont& other) const { return isEqual(other); }

    // The drawing layer's own: the family list asked of the text engine,
    // fallbacks included.
    const std::string& engineFamilies() const { return engineFamilies_; }

private:
    std::string fontName_ = "System-Regular";
    std::string familyName_ = "System";
    std::string engineFamilies_ = "DejaVu Sans,WenQuanYi Micro Hei";
    CGFloat pointSize_ = 17;
    UIFontWeight weight_ = UIFontWeightRegular;
    bool italic_ = false;
    bool system_ = true;
};

// Makes the faces in the font file at `path` available by name and family
// to this process. False when the file holds no font.
bool CTFontManagerRegisterFontsForURL(const std::string& path);

// The drawing layer's own: bumped whenever fonts are registered, so cached
// text engine state can be renewed.
unsigned KVFontConfigurationGeneration();
