// Style codes: one short string per text style, turned into colours, fonts
// and images here.
//
// A style code is "<size>_<colour>_<weight>" with an optional fourth part
// "read" ("14_gray2_regular", "16_black_bold_read"):
//   size    points before device scaling, read as a floating-point number;
//   colour  a colour code (below);
//   weight  "bold" (drawn semibold), "light", "medium"; anything else regular;
//   read    a code whose whole text ends in "_read" asks for the read-mode
//           line metrics of styled label text.
// A font code is "<size>_<weight>" with an optional third part that is
// carried but changes nothing; a style code's font code is parts 0 and 2,
// plus part 3 when the code has exactly four parts.
//
// A colour code is "#" with 8 hexadecimal digits (AARRGGBB, alpha first);
// "#" with anything else, read as RRGGBB at alpha 1 (a value of another
// length gives the clear colour, not a missing one); "clear"; or one of the
// fourteen palette names of JQStyleConfiguration. Anything else is no
// colour. Names are case-sensitive, hexadecimal digits are not.
//
// Fonts grow by 1.1 on an iPad and by 1.05 on 3x phones whose status bar is
// at most 20 points high (phones without a notch).
//
// Codes shorter than the forms above (a style code of fewer than three
// parts, a font code of fewer than two, a colour part missing) give no font
// and no colour.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Graphics/CGGeometry.h"
#include "JQStyle/JQStyleCodes.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/CAGradientLayer.h"

class CAGradientLayer;
class UIButton;
class UILabel;
class UIView;

// Two colours of a gradient and its start and end in the unit square of
// the layer it fills.
struct JQGradientColorConfig {
    std::optional<UIColor> startColor;
    std::optional<UIColor> endColor;
    CGPoint startPoint{0, 0};
    CGPoint endPoint{0, 0};
};

class JQStyleSpec {
public:
    // Hooks the app may install to answer lookups itself; a hook that
    // answers nothing (nullopt, nullptr) lets the built-in lookup run.
    using FontHandler = std::function<std::optional<UIFont>(const std::string& fontName, CGFloat pointSize,
                                                            UIFontWeight weight)>;
    using ColorHandler = std::function<std::optional<UIColor>(const std::string& colorCode)>;
    using ImageHandler = std::function<std::shared_ptr<UIImage>(const std::string& name)>;

    // The one instance that holds the hooks, created on first use.
    static std::shared_ptr<JQStyleSpec> sharedInstance();

    FontHandler handleFont() const;
    void setHandleFont(FontHandler hook);
    ColorHandler handleColor() const;
    void setHandleColor(ColorHandler hook);
    ImageHandler handleImage() const;
    void setHandleImage(ImageHandler hook);

    // ---------------------------------------------------------------- colours

    // The colour of a colour code: the handleColor hook first, then the
    // forms above; nullopt for a name outside the palette. Palette names
    // read the palette as it was at the first lookup of a code that does
    // not start with "#": later changes to the palette show through its
    // properties only.
    static std::optional<UIColor> colorWithColorCode(const std::string& colorCode);
    // The colour of a style code's colour part.
    static std::optional<UIColor> colorWithCode(const std::string& styleCode);

    // ---------------------------------------------------------------- fonts

    // A font code's font in the system family / in `fontName` ("gilroy" is
    // the brand family, any other name the system family). The size is
    // scaled for the device, then the handleFont hook is asked.
    static std::optional<UIFont> fontWithFontCode(const std::string& fontCode);
    static std::optional<UIFont> fontWithFontCodeFontName(const std::string& fontCode, const std::string& fontName);
    // The same for a style code.
    static std::optional<UIFont> fontWithCode(const std::string& styleCode);
    static std::optional<UIFont> fontWithCodeFontName(const std::string& styleCode, const std::string& fontName);

    // The font code of a style code (see above); nullopt under three parts.
    static std::optional<std::string> fontCodeWithCode(const std::string& styleCode);
    // Whether a style code asks for read-mode line metrics: its text ends
    // in "_read".
    static bool isReadModeCode(std::string_view styleCode);

    // The factor fonts grow by on this device: 1.1 on an iPad, 1.05 when
    // hasScaleFontInCurrentDevice, else 1.
    static CGFloat fontSizeFactor();
    // True on an iPad; on a phone true when the screen's scale is 3 or more
    // and the status bar is at most 20 points high.
    static bool hasScaleFontInCurrentDevice();

    // ---------------------------------------------------------------- label text

    // Font, colour, a paragraph style (minimum line height of the size's
    // line-metrics row, the alignment) and the row's baseline offset; nullopt
    // without a font or colour, or when the font's design size has no row in
    // the chosen table (the read-mode table has only size 14).
    static std::optional<NSAttributes> getAttributes(bool readMode, const std::optional<UIFont>& font,
                                                     const std::optional<UIColor>& textColor,
                                                     NSTextAlignment alignment);
    // The attributes of a style code, left-aligned; read mode for codes
    // ending in "_read". The first uses the "system" family.
    static std::optional<NSAttributes> getAttributesWithCode(const std::string& styleCode);
    static std::optional<NSAttributes> getAttributesWithCodeFontName(const std::string& styleCode,
                                                                     const std::string& fontName);
    // Styles the label by the code: attributed text (a single space for an
    // empty text) with truncate-tail when the code has line metrics, else
    // the plain colour and font and the text through setText. The second
    // keeps the label's current text.
    static void setLabelStyleWithCodeText(const std::shared_ptr<UILabel>& label, const std::string& styleCode,
                                          const std::string& text);
    static void setLabelStyleWithCode(const std::shared_ptr<UILabel>& label, const std::string& styleCode);

    // The button's title font becomes fontWithCode (the system family) and
    // its normal-state title colour colorWithCode; other states keep theirs.
    static void setButtonStyleWithCode(const std::shared_ptr<UIButton>& button, const std::string& styleCode);
    // The view's background colour becomes the colour of the colour code.
    static void setLayerStyleWithCode(const std::shared_ptr<UIView>& view, const std::string& colorCode);
    // A label is styled as setLabelStyleWithCode, a button as
    // setButtonStyleWithCode; other views are left alone.
    static void setViewStyleWithCode(const std::shared_ptr<UIView>& view, const std::string& styleCode);
    // A new gradient layer with that frame, the config's start and end
    // points and its two colours, start then end (a missing colour ends the
    // list there).
    static std::shared_ptr<CAGradientLayer> gradientLayerOfBounds(CGRect frame, const JQGradientColorConfig& config);
    // The layer drawn into a non-opaque image of its frame's size at the
    // screen's scale (in its own coordinates); nullptr without a layer or
    // with an empty frame. The layer stays where it was.
    static std::shared_ptr<UIImage> imageFromLayer(const std::shared_ptr<CALayer>& layer);
    // The gradient of the config over the frame, drawn by imageFromLayer, as
    // a pattern colour of that picture; none for an empty frame.
    static std::optional<UIColor> gradientPatternColor(CGRect bounds, const JQGradientColorConfig& config);
    // The view's background becomes gradientPatternColor of the frame.
    static void setView(const std::shared_ptr<UIView>& view, CGRect bounds, const JQGradientColorConfig& config);

    // One row of the line-metrics tables.
    struct LineMetrics {
        CGFloat height;     // minimum line height
        CGFloat lineSpace;  // carried, read by no builder
        CGFloat baseline;   // baseline offset
    };
    // The row for a design size (whole points), nullopt when there is none.
    static std::optional<LineMetrics> lineMetrics(long designSize, bool readMode);
    // The design size a point size maps back to on this device: divided by
    // the font factor in single precision, rounded half away from zero.
    static long lineMetricsKey(CGFloat pointSize);

    // ---------------------------------------------------------------- images and sizes

    // The handleImage hook's image, else the main bundle's image of that name.
    static std::shared_ptr<UIImage> getImageWithName(const std::string& name);

    // A length designed for a 375-point-wide screen, scaled to this one:
    // relativeSizeInWidth(x, 375).
    static CGFloat relativeSize(CGFloat length);
    // A length designed for a design width w keeps the margin 375 - w fixed
    // and scales the rest: (screen width - (375 - w)) * x / w, snapped to the
    // pixel grid. Unchanged on an iPad, for w above 375, and for a design
    // width that is not positive.
    static CGFloat relativeSizeInWidth(CGFloat length, CGFloat designWidth);

private:
    mutable std::mutex mutex_;
    FontHandler handleFont_;
    ColorHandler handleColor_;
    ImageHandler handleImage_;
};
