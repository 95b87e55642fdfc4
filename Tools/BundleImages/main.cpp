// kv-draw-bundle-images: draws the pictures of the cashier's resource bundle
// ("qvpaySdk.bundle"), of the order screens' bundle ("QVOrder.bundle"), the
// base UI's bundle ("JQUI.bundle": the navigation bars' back arrows, the
// image views' watermarks, the image browsers' delete button and dots, the
// camera screens' buttons, the video cut strip's handle, the media browser's
// play button, the loading view's empty and error pages, the queueing card,
// the toasts' marks), the
// mascot of the login and real-name forms ("QVLogin.bundle", "QVAuth.bundle"),
// the face and card screens' pictures ("QVAuth.bundle"), the store screens'
// ("QVShop.bundle"), the web kit controller's bar items ("JQWebViewKit.bundle"),
// the home feed's section pictures ("QVHome.bundle"), and the pictures the
// screens look up by name at the top of the app bundle (QVReservationImages:
// the reservation screens'; QVTabBarImages: the tab icons and the game guide;
// JQUIImages: the base UI's check marks, loading dots and busy GIF;
// QVAuthImages: the agreement check boxes) with the platform's drawing layer,
// and writes them under the folder it is given (the tree's Resources/): PNGs at @2x and @3x for the still pictures,
// animated GIFs (giflib) where the screens decode a GIF.
//
//   kv-draw-bundle-images <Resources folder>
//
// scripts/make-bundle-images builds and runs it. The drawings are plain
// shapes and glyphs; sizes are the points the screens lay them out at.
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/CGPath.h"
#include "Graphics/NSAttributes.h"
#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIFont.h"
#include "Pictures/KVLoopingGIF.h"

namespace {

namespace fs = std::filesystem;
using Draw = std::function<void(const CGContextRef&, CGSize)>;

UIColor rgb(int r, int g, int b, double a = 1) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a); }

void fill(const CGContextRef& c, const UIColor& colour) { CGContextSetFillColorWithColor(c, colour.CGColor()); }
void stroke(const CGContextRef& c, const UIColor& colour, CGFloat width) {
    CGContextSetStrokeColorWithColor(c, colour.CGColor());
    CGContextSetLineWidth(c, width);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
}

void roundedRect(const CGContextRef& c, CGRect rect, CGFloat radius) {
    CGContextBeginPath(c);
    CGContextAddPath(c, CGPathCreateWithRoundedRect(rect, radius, radius, nullptr));
}

void strokeRoundedRect(const CGContextRef& c, CGRect rect, CGFloat radius, const UIColor& colour, CGFloat width) {
    roundedRect(c, rect, radius);
    stroke(c, colour, width);
    CGContextStrokePath(c);
}

void fillRoundedRect(const CGContextRef& c, CGRect rect, CGFloat radius, const UIColor& colour) {
    roundedRect(c, rect, radius);
    fill(c, colour);
    CGContextFillPath(c);
}

// A filled rounded rect with its edge drawn over it.
void card(const CGContextRef& c, CGRect rect, CGFloat radius, const UIColor& ground, const UIColor& edge,
          CGFloat width) {
    fillRoundedRect(c, rect, radius, ground);
    strokeRoundedRect(c, rect, radius, edge, width);
}

void polyline(const CGContextRef& c, std::initializer_list<CGPoint> points) {
    CGContextBeginPath(c);
    bool first = true;
    for (const CGPoint p : points) {
        if (first) CGContextMoveToPoint(c, p.x, p.y);
        else CGContextAddLineToPoint(c, p.x, p.y);
        first = false;
    }
}

// One glyph (or a short text), centred in `box`.
void glyph(const CGContextRef& c, const std::string& text, CGRect box, CGFloat size, const UIColor& colour,
           bool bold = true) {
    NSAttributes attributes;
    attributes.font = bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    attributes.foregroundColor = colour;
    const CGSize measured = NSStringSizeWithAttributes(text, attributes);
    UIGraphicsPushContext(c);
    NSStringDrawAtPoint(text,
                        CGPointMake(CGRectGetMidX(box) - measured.width / 2, CGRectGetMidY(box) - measured.height / 2),
                        attributes);
    UIGraphicsPopContext();
}

CGContextRef canvas(CGSize points, CGFloat scale) {
    auto c = CGBitmapContextCreate(static_cast<size_t>(std::lround(points.width * scale)),
                                   static_cast<size_t>(std::lround(points.height * scale)));
    CGContextScaleCTM(c, scale, scale);
    return c;
}

int failures = 0;

void check(bool ok, const fs::path& path) {
    if (ok) return;
    std::fprintf(stderr, "kv-draw-bundle-images: could not write %s\n", path.c_str());
    ++failures;
}

// "<name>.png" at one pixel a point: for large soft backgrounds, which the
// screens stretch to fill and which lose nothing by it.
void background(const fs::path& folder, const std::string& name, CGSize points, const Draw& draw) {
    auto c = canvas(points, 1);
    draw(c, points);
    const fs::path path = folder / (name + ".png");
    check(KVWritePNGFile(c, path.string()), path);
}

// "<name>@2x.png" and "<name>@3x.png" in `folder`.
void still(const fs::path& folder, const std::string& name, CGSize points, const Draw& draw) {
    for (const int scale : {2, 3}) {
        auto c = canvas(points, scale);
        draw(c, points);
        const fs::path path = folder / (name + "@" + std::to_string(scale) + "x.png");
        check(KVWritePNGFile(c, path.string()), path);
    }
}

// ------------------------------------------------------------ GIF writing

// A fixed palette: index 0 transparent, then a 6 x 6 x 6 colour cube and a
// ramp of greys; every pixel takes its nearest entry.
struct Palette {
    std::vector<GifColorType> colours;
    Palette() {
        colours.push_back({0, 0, 0});
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    colours.push_back({static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 51),
                                       static_cast<GifByteType>(b * 51)});
        for (int i = 1; i <= 38; ++i) {
            const auto v = static_cast<GifByteType>(i * 255 / 39);
            colours.push_back({v, v, v});
        }
        colours.resize(256, GifColorType{0, 0, 0});
    }
    GifByteType nearest(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const {
        if (a < 128) return 0;
        int best = 1;
        long bestDistance = -1;
        for (int i = 1; i < 256; ++i) {
            const long dr = colours[i].Red - r, dg = colours[i].Green - g, db = colours[i].Blue - b;
            const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return static_cast<GifByteType>(best);
    }
};

// An endlessly looping GIF of `frames` frames at scale 1, `delay` hundredths
// of a second each; frame(i) draws frame i.
void animated(const fs::path& folder, const std::string& name, CGSize points, int frames, int delay,
              const std::function<void(const CGContextRef&, CGSize, int)>& frame) {
    const fs::path path = folder / (name + ".gif");
    const Palette palette;
    std::vector<CGImageRef> images;
    for (int i = 0; i < frames; ++i) {
        auto c = canvas(points, 1);
        frame(c, points, i);
        images.push_back(CGBitmapContextCreateImage(c));
    }
    check(KVWriteLoopingGIF(path, images, delay, palette.colours,
                            [&palette](const uint8_t* p) { return palette.nearest(p[0], p[1], p[2], p[3]); }),
          path);
}

// ------------------------------------------------------------ pictures

// A coloured rounded square with a white glyph: the channel icons.
Draw badge(const UIColor& colour, const std::string& text) {
    return [colour, text](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(0, 0, s.width, s.height), s.width * 0.22, colour);
        glyph(c, text, CGRectMake(0, 0, s.width, s.height), s.width * 0.58, UIColor::whiteColor());
    };
}

void chevron(const CGContextRef& c, CGRect box, const UIColor& colour, CGFloat width, bool left) {
    const CGFloat inner = left ? CGRectGetMinX(box) : CGRectGetMaxX(box);
    const CGFloat outer = left ? CGRectGetMaxX(box) : CGRectGetMinX(box);
    polyline(c, {CGPointMake(outer, CGRectGetMinY(box)), CGPointMake(inner, CGRectGetMidY(box)),
                 CGPointMake(outer, CGRectGetMaxY(box))});
    stroke(c, colour, width);
    CGContextStrokePath(c);
}

void tick(const CGContextRef& c, CGRect box, const UIColor& colour, CGFloat width) {
    const CGFloat x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
    polyline(c, {CGPointMake(x, y + h * 0.55), CGPointMake(x + w * 0.38, y + h), CGPointMake(x + w, y)});
    stroke(c, colour, width);
    CGContextStrokePath(c);
}

// The radio marks: a red disc with a white tick, an empty grey ring.
void radio(const CGContextRef& c, CGSize s, const UIColor& colour, bool selected) {
    const CGRect disc = CGRectInset(CGRectMake(0, 0, s.width, s.height), 0.75, 0.75);
    if (selected) {
        fill(c, colour);
        CGContextFillEllipseInRect(c, disc);
        tick(c, CGRectInset(disc, s.width * 0.27, s.height * 0.32), UIColor::whiteColor(), s.width * 0.1);
    } else {
        stroke(c, rgb(191, 191, 191), 1.2);
        CGContextStrokeEllipseInRect(c, disc);
    }
}

// The mascot: a round red-cheeked face with ears, eyes open or shut.
void mascot(const CGContextRef& c, CGSize s, bool blink, CGFloat lift) {
    const CGFloat r = std::min(s.width, s.height) * 0.42;
    const CGPoint centre = CGPointMake(s.width * 0.5, s.height - r - 1 - lift);
    fill(c, rgb(230, 0, 18));
    CGContextFillEllipseInRect(c, CGRectMake(centre.x - r * 0.95, centre.y - r * 1.0, r * 0.6, r * 0.6));
    CGContextFillEllipseInRect(c, CGRectMake(centre.x + r * 0.35, centre.y - r * 1.0, r * 0.6, r * 0.6));
    fill(c, rgb(255, 236, 214));
    CGContextFillEllipseInRect(c, CGRectMake(centre.x - r, centre.y - r, 2 * r, 2 * r));
    stroke(c, rgb(120, 70, 40), 1.2);
    CGContextStrokeEllipseInRect(c, CGRectMake(centre.x - r, centre.y - r, 2 * r, 2 * r));
    fill(c, rgb(60, 40, 30));
    for (const CGFloat side : {-1.0, 1.0}) {
        const CGFloat ex = centre.x + side * r * 0.38;
        if (blink) {
            polyline(c, {CGPointMake(ex - r * 0.12, centre.y - r * 0.1), CGPointMake(ex + r * 0.12, centre.y - r * 0.1)});
            stroke(c, rgb(60, 40, 30), 1.4);
            CGContextStrokePath(c);
        } else {
            CGContextFillEllipseInRect(c, CGRectMake(ex - r * 0.1, centre.y - r * 0.22, r * 0.2, r * 0.24));
        }
        fill(c, rgb(255, 150, 150));
        CGContextFillEllipseInRect(c, CGRectMake(ex + side * r * 0.12 - r * 0.14, centre.y + r * 0.12, r * 0.28, r * 0.16));
        fill(c, rgb(60, 40, 30));
    }
    CGContextBeginPath(c);
    CGContextAddArc(c, centre.x, centre.y + r * 0.2, r * 0.22, 0.2, M_PI - 0.2, false);
    stroke(c, rgb(120, 70, 40), 1.4);
    CGContextStrokePath(c);
}

void drawCashierBundle(const fs::path& folder) {
    fs::create_directories(folder);
    const CGSize icon = CGSizeMake(24, 24);
    still(folder, "云闪付", icon, badge(rgb(227, 30, 36), "云"));
    still(folder, "微信", icon, badge(rgb(9, 187, 7), "微"));
    still(folder, "支付宝", icon, badge(rgb(22, 119, 255), "支"));
    still(folder, "伙伴银行", icon, badge(rgb(0, 82, 155), "银"));
    still(folder, "qv_nav_back", CGSizeMake(24, 24), [](const CGContextRef& c, CGSize) {
        chevron(c, CGRectMake(7, 4, 8, 16), rgb(51, 51, 51), 2, true);
    });
    still(folder, "选中", CGSizeMake(18, 18), [](const CGContextRef& c, CGSize s) { radio(c, s, rgb(230, 0, 18), true); });
    still(folder, "未选中", CGSizeMake(18, 18), [](const CGContextRef& c, CGSize s) { radio(c, s, rgb(230, 0, 18), false); });
}

void cross(const CGContextRef& c, CGRect box, const UIColor& colour, CGFloat width) {
    stroke(c, colour, width);
    polyline(c, {CGPointMake(CGRectGetMinX(box), CGRectGetMinY(box)), CGPointMake(CGRectGetMaxX(box), CGRectGetMaxY(box))});
    CGContextStrokePath(c);
    polyline(c, {CGPointMake(CGRectGetMaxX(box), CGRectGetMinY(box)), CGPointMake(CGRectGetMinX(box), CGRectGetMaxY(box))});
    CGContextStrokePath(c);
}

// A lightning bolt filling `box`.
void bolt(const CGContextRef& c, CGRect box, const UIColor& colour) {
    const CGFloat x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
    polyline(c, {CGPointMake(x + 0.62 * w, y), CGPointMake(x + 0.1 * w, y + 0.58 * h), CGPointMake(x + 0.46 * w, y + 0.58 * h),
                 CGPointMake(x + 0.36 * w, y + h), CGPointMake(x + 0.9 * w, y + 0.4 * h), CGPointMake(x + 0.54 * w, y + 0.4 * h)});
    CGContextClosePath(c);
    fill(c, colour);
    CGContextFillPath(c);
}

// The shutter: a white ring round a disc, 70 points across.
void shutter(const CGContextRef& c, CGSize s, const UIColor& ring, const UIColor& disc, CGFloat discInset) {
    stroke(c, ring, 4);
    CGContextStrokeEllipseInRect(c, CGRectInset(CGRectMake(0, 0, s.width, s.height), 3, 3));
    fill(c, disc);
    CGContextFillEllipseInRect(c, CGRectInset(CGRectMake(0, 0, s.width, s.height), discInset, discInset));
}

// The full-screen camera's pictures: the back button on the dark bar, the
// flash (on and off) and camera-switch buttons, the shutter in its normal,
// pressed and disabled looks, the confirm and delete buttons beside it and
// the small delete badge of a thumbnail.
void drawCaptureIcons(const fs::path& folder) {
    const UIColor white = UIColor::whiteColor();
    const UIColor brand = rgb(230, 0, 18);
    still(folder, "nav_back_mask_ic", CGSizeMake(30, 30), [&](const CGContextRef& c, CGSize s) {
        fill(c, rgb(0, 0, 0, 0.35));
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
        chevron(c, CGRectMake(11, 8, 7, 14), white, 2, true);
    });
    still(folder, "common_flashlamp_ic", CGSizeMake(24, 24), [&](const CGContextRef& c, CGSize) {
        bolt(c, CGRectMake(5, 2, 14, 20), rgb(255, 214, 0));
    });
    still(folder, "common_noflashlamp_ic", CGSizeMake(24, 24), [&](const CGContextRef& c, CGSize) {
        bolt(c, CGRectMake(5, 2, 14, 20), white);
        stroke(c, rgb(0, 0, 0), 3.5);
        polyline(c, {CGPointMake(3, 3), CGPointMake(21, 21)});
        CGContextStrokePath(c);
        stroke(c, white, 1.5);
        polyline(c, {CGPointMake(3, 3), CGPointMake(21, 21)});
        CGContextStrokePath(c);
    });
    still(folder, "common_reversal_ic", CGSizeMake(28, 24), [&](const CGContextRef& c, CGSize) {
        strokeRoundedRect(c, CGRectMake(2, 6, 24, 16), 3, white, 1.6);
        fill(c, white);
        CGContextFillRect(c, CGRectMake(9, 3, 10, 4));
        stroke(c, white, 1.6);
        CGContextStrokeEllipseInRect(c, CGRectMake(9.5, 9.5, 9, 9));
        chevron(c, CGRectMake(17, 11, 3, 3), white, 1.4, false);
    });
    still(folder, "camera_take_photo_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        shutter(c, s, white, white, 10);
    });
    still(folder, "camera_take_photo_pressed_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        shutter(c, s, white, rgb(200, 200, 200), 14);
    });
    still(folder, "camera_take_photo_disable_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        shutter(c, s, rgb(255, 255, 255, 0.4), rgb(255, 255, 255, 0.25), 10);
    });
    still(folder, "common_confirm_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        fill(c, white);
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
        stroke(c, brand, 4);
        polyline(c, {CGPointMake(21, 36), CGPointMake(31, 46), CGPointMake(50, 26)});
        CGContextStrokePath(c);
    });
    still(folder, "common_bigclose_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        fill(c, rgb(255, 255, 255, 0.85));
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
        cross(c, CGRectMake(25, 25, 20, 20), rgb(51, 51, 51), 4);
    });
    // The picker page's title arrow (pointing down; turned up while the album list is open).
    still(folder, "commoditydetail_arrowpull_ic", CGSizeMake(12, 8), [&](const CGContextRef& c, CGSize) {
        stroke(c, rgb(51, 51, 51), 1.5);
        polyline(c, {CGPointMake(2, 2), CGPointMake(6, 6), CGPointMake(10, 2)});
        CGContextStrokePath(c);
    });
    still(folder, "common_smallclose_ic", CGSizeMake(18, 18), [&](const CGContextRef& c, CGSize s) {
        fill(c, rgb(0, 0, 0, 0.6));
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
        cross(c, CGRectMake(5.5, 5.5, 7, 7), white, 1.5);
    });
    // The video picker's tiles: the video mark beside a video's length, and
    // the camera on the grey camera tile.
    still(folder, "common_whitevideo_ic", CGSizeMake(16, 11), [&](const CGContextRef& c, CGSize) {
        fill(c, white);
        roundedRect(c, CGRectMake(0, 0.5, 11, 10), 2);
        CGContextFillPath(c);
        polyline(c, {CGPointMake(12, 5.5), CGPointMake(16, 2), CGPointMake(16, 9)});
        CGContextClosePath(c);
        CGContextFillPath(c);
    });
    still(folder, "common_ic_returns_camera", CGSizeMake(32, 32), [&](const CGContextRef& c, CGSize) {
        const UIColor grey = rgb(102, 102, 102);
        strokeRoundedRect(c, CGRectMake(2, 8, 28, 20), 3, grey, 2);
        stroke(c, grey, 2);
        polyline(c, {CGPointMake(10, 8), CGPointMake(12.5, 4), CGPointMake(19.5, 4), CGPointMake(22, 8)});
        CGContextStrokePath(c);
        CGContextStrokeEllipseInRect(c, CGRectMake(10.5, 12.5, 11, 11));
    });
}

// The video camera's pictures: the idle shutter, the next-step button
// (grey until enough is recorded, then the brand's red), and the recorded
// video's preview: the back button beside confirm, the play button and its
// play and pause looks.
void drawVideoCaptureIcons(const fs::path& folder) {
    const UIColor white = UIColor::whiteColor();
    const UIColor brand = rgb(230, 0, 18);
    still(folder, "camera_take_photo_grey_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        shutter(c, s, white, rgb(220, 220, 220), 10);
    });
    const auto nextStep = [&](const UIColor& disc, const UIColor& arrow) {
        return [&, disc, arrow](const CGContextRef& c, CGSize s) {
            fill(c, disc);
            CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
            chevron(c, CGRectMake(30, 23, 12, 24), arrow, 4, false);
        };
    };
    still(folder, "common_nextstep_dis_ic", CGSizeMake(70, 70), nextStep(rgb(255, 255, 255, 0.35), rgb(255, 255, 255, 0.6)));
    still(folder, "common_nextstep_ic", CGSizeMake(70, 70), nextStep(brand, white));
    still(folder, "common_previousstep_ic", CGSizeMake(70, 70), [&](const CGContextRef& c, CGSize s) {
        fill(c, rgb(255, 255, 255, 0.85));
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
        chevron(c, CGRectMake(28, 23, 12, 24), rgb(51, 51, 51), 4, true);
    });
    const auto triangle = [](const CGContextRef& c, CGRect box, const UIColor& colour) {
        fill(c, colour);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, box.origin.x, box.origin.y);
        CGContextAddLineToPoint(c, CGRectGetMaxX(box), CGRectGetMidY(box));
        CGContextAddLineToPoint(c, box.origin.x, CGRectGetMaxY(box));
        CGContextClosePath(c);
        CGContextFillPath(c);
    };
    still(folder, "commoditydetail_video_ic_play", CGSizeMake(44, 44), [&](const CGContextRef& c, CGSize s) {
        fill(c, rgb(0, 0, 0, 0.4));
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
        stroke(c, white, 2);
        CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
        triangle(c, CGRectMake(17, 13, 14, 18), white);
    });
    still(folder, "subject_subject_ic_play", CGSizeMake(44, 44), [&](const CGContextRef& c, CGSize) {
        triangle(c, CGRectMake(15, 11, 18, 22), white);
    });
    still(folder, "subject_subject_ic_pause", CGSizeMake(44, 44), [&](const CGContextRef& c, CGSize) {
        fill(c, white);
        CGContextFillRect(c, CGRectMake(14, 11, 5, 22));
        CGContextFillRect(c, CGRectMake(25, 11, 5, 22));
    });
}

// The base UI's bundle ("JQUI.bundle"): the navigation bars' back arrows,
// dark on light bars and white on dark or clear ones, 24 points square with
// the arrow at the left, where the back button places it; the image views'
// and image browsers' pictures.
// the arrow at the left, where the back button places it; and the camera
// screens' buttons.
void drawBaseUIBundle(const fs::path& folder) {
    fs::create_directories(folder);
    const CGSize size = CGSizeMake(24, 24);
    still(folder, "nav_back_ic", size, [](const CGContextRef& c, CGSize) {
        chevron(c, CGRectMake(7, 4, 8, 16), rgb(51, 51, 51), 2, true);
    });
    still(folder, "nav_back_white_ic", size, [](const CGContextRef& c, CGSize) {
        chevron(c, CGRectMake(7, 4, 8, 16), UIColor::whiteColor(), 2, true);
    });

    // The image views' watermarks while a picture is missing: a grey frame
    // with a mountain and a sun, at three sizes.
    const auto watermark = [](const CGContextRef& c, CGSize s) {
        const UIColor grey = rgb(204, 204, 204);
        const CGFloat u = s.width / 10;
        strokeRoundedRect(c, CGRectMake(u, 2 * u, 8 * u, 6 * u), u * 0.6, grey, std::max<CGFloat>(1, u * 0.5));
        polyline(c, {CGPointMake(1.8 * u, 7.2 * u), CGPointMake(4 * u, 4.6 * u), CGPointMake(5.4 * u, 6 * u),
                     CGPointMake(6.4 * u, 5 * u), CGPointMake(8.2 * u, 7.2 * u)});
        fill(c, grey);
        CGContextFillPath(c);
        CGContextFillEllipseInRect(c, CGRectMake(6.2 * u, 3 * u, 1.2 * u, 1.2 * u));
    };
    still(folder, "common_watermark", CGSizeMake(60, 60), watermark);
    still(folder, "common_watermark_small", CGSizeMake(36, 36), watermark);
    still(folder, "common_watermark_least", CGSizeMake(24, 24), watermark);
    still(folder, "assetName", CGSizeMake(40, 40), watermark);
    // The grid cell's overlay: stretched from its 2-point edges, a thin
    // shade round a clear middle.
    still(folder, "returngoods_bg_photo_fillter", CGSizeMake(6, 6), [](const CGContextRef& c, CGSize s) {
        fill(c, rgb(0, 0, 0, 0.08));
        CGContextFillRect(c, CGRectMake(0, 0, s.width, s.height));
        stroke(c, rgb(0, 0, 0, 0.12), 1);
        CGContextStrokeRect(c, CGRectMake(0.5, 0.5, s.width - 1, s.height - 1));
    });
    // The local image browser's delete button: a white bin.
    still(folder, "shoppingcart_cart_trashcan", CGSizeMake(18, 18), [](const CGContextRef& c, CGSize) {
        const UIColor white = UIColor::whiteColor();
        polyline(c, {CGPointMake(2, 4.5), CGPointMake(16, 4.5)});
        stroke(c, white, 1.4);
        CGContextStrokePath(c);
        polyline(c, {CGPointMake(7, 4.5), CGPointMake(7, 2), CGPointMake(11, 2), CGPointMake(11, 4.5)});
        CGContextStrokePath(c);
        polyline(c, {CGPointMake(3.8, 4.5), CGPointMake(5, 16.5), CGPointMake(13, 16.5), CGPointMake(14.2, 4.5)});
        CGContextStrokePath(c);
        for (const CGFloat x : {7.3, 10.7}) {
            polyline(c, {CGPointMake(x, 7.5), CGPointMake(x, 13.5)});
            CGContextStrokePath(c);
        }
    });
    // The web image browser's page dots.
    still(folder, "homepage_switching_point_white", CGSizeMake(6, 6), [](const CGContextRef& c, CGSize s) {
        fill(c, UIColor::whiteColor());
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
    });
    still(folder, "homepage_switching_point", CGSizeMake(7, 7), [](const CGContextRef& c, CGSize s) {
        fill(c, UIColor::whiteColor());
        CGContextFillEllipseInRect(c, CGRectMake(0, 0, s.width, s.height));
    });
    drawCaptureIcons(folder);
    // The video cut strip's handle, 8 x 48: a white bar rounded on its outer
    // (left) side with a grey grip in the middle; the right handle shows it
    // turned half a turn.
    still(folder, "common_choicebar_ic", CGSizeMake(8, 48), [](const CGContextRef& c, CGSize s) {
        fill(c, UIColor::whiteColor());
        roundedRect(c, CGRectMake(0, 0, s.width + 4, s.height), 4);
        CGContextFillPath(c);
        fill(c, rgb(153, 153, 153));
        roundedRect(c, CGRectMake(3, 17, 2, 14), 1);
        CGContextFillPath(c);
    });
    // The media browser's play button over an ended video, 44 points: a
    // white ring on a dark disc with a white triangle.
    still(folder, "video_play_large_ic", CGSizeMake(44, 44), [](const CGContextRef& c, CGSize) {
        fill(c, rgb(0, 0, 0, 0.35));
        CGContextFillEllipseInRect(c, CGRectMake(1, 1, 42, 42));
        stroke(c, UIColor::whiteColor(), 2);
        CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, 42, 42));
        fill(c, UIColor::whiteColor());
        polyline(c, {CGPointMake(17, 12), CGPointMake(32, 22), CGPointMake(17, 32)});
        CGContextClosePath(c);
        CGContextFillPath(c);
    });
    drawVideoCaptureIcons(folder);
}

// The mascot that greets the member beside the login form ("QVLogin.bundle")
// and the real-name form ("QVAuth.bundle"): 140 points square, bobbing and
// blinking.
void drawMascotBundle(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    animated(folder, name, CGSizeMake(140, 140), 6, 25, [](const CGContextRef& c, CGSize s, int i) {
        mascot(c, s, i == 3, i % 2 == 0 ? 0 : 3);
    });
}

void drawOrderBundle(const fs::path& folder) {
    fs::create_directories(folder);
    const UIColor red = rgb(230, 0, 18);
    const UIColor grey = rgb(153, 153, 153);
    const UIColor dark = rgb(102, 102, 102);

    // The empty list: an open box.
    still(folder, "qv_order_empty_icon", CGSizeMake(115, 115), [&](const CGContextRef& c, CGSize) {
        fill(c, rgb(242, 242, 242));
        CGContextFillEllipseInRect(c, CGRectMake(12, 92, 91, 14));
        fillRoundedRect(c, CGRectMake(27, 45, 61, 48), 4, rgb(250, 214, 216));
        polyline(c, {CGPointMake(27, 45), CGPointMake(15, 33), CGPointMake(46, 33), CGPointMake(57, 45)});
        fill(c, rgb(245, 170, 175));
        CGContextFillPath(c);
        polyline(c, {CGPointMake(88, 45), CGPointMake(100, 33), CGPointMake(69, 33), CGPointMake(57, 45)});
        CGContextFillPath(c);
        fillRoundedRect(c, CGRectMake(47, 58, 21, 6), 3, UIColor::whiteColor());
    });
    // No network: the signal's arcs fill in one after the other.
    animated(folder, "qv_order_empty_icon_nowifi", CGSizeMake(115, 115), 4, 40, [&](const CGContextRef& c, CGSize, int i) {
        const CGPoint base = CGPointMake(57.5, 78);
        fill(c, red);
        CGContextFillEllipseInRect(c, CGRectMake(base.x - 5, base.y - 5, 10, 10));
        for (int arc = 1; arc <= 3; ++arc) {
            CGContextBeginPath(c);
            CGContextAddArc(c, base.x, base.y, 14.0 * arc, -M_PI * 0.75, -M_PI * 0.25, false);
            stroke(c, arc <= i ? red : rgb(221, 221, 221), 6);
            CGContextStrokePath(c);
        }
        polyline(c, {CGPointMake(30, 100), CGPointMake(85, 100)});
        stroke(c, rgb(221, 221, 221), 2);
        CGContextStrokePath(c);
    });
    // The small icons of the order detail and the goods rows.
    still(folder, "qv_order_number", CGSizeMake(6, 6), [&](const CGContextRef& c, CGSize) {
        polyline(c, {CGPointMake(1, 1), CGPointMake(5, 5)});
        stroke(c, rgb(51, 51, 51), 1);
        CGContextStrokePath(c);
        polyline(c, {CGPointMake(5, 1), CGPointMake(1, 5)});
        CGContextStrokePath(c);
    });
    still(folder, "qv_order_notice", CGSizeMake(12, 12), [&](const CGContextRef& c, CGSize) {
        stroke(c, grey, 1);
        CGContextStrokeEllipseInRect(c, CGRectMake(0.5, 0.5, 11, 11));
        polyline(c, {CGPointMake(6, 5.5), CGPointMake(6, 9)});
        stroke(c, grey, 1.2);
        CGContextStrokePath(c);
        fill(c, grey);
        CGContextFillEllipseInRect(c, CGRectMake(5.3, 2.6, 1.4, 1.4));
    });
    still(folder, "qv_order_time_icon", CGSizeMake(10, 10), [&](const CGContextRef& c, CGSize) {
        stroke(c, dark, 0.9);
        CGContextStrokeEllipseInRect(c, CGRectMake(0.5, 0.5, 9, 9));
        polyline(c, {CGPointMake(5, 2.5), CGPointMake(5, 5), CGPointMake(7, 6.2)});
        CGContextStrokePath(c);
    });
    still(folder, "qv_order_phone_icon", CGSizeMake(10, 9), [&](const CGContextRef& c, CGSize) {
        strokeRoundedRect(c, CGRectMake(2.5, 0.5, 5, 8), 1, dark, 0.9);
        fill(c, dark);
        CGContextFillRect(c, CGRectMake(4.2, 6.6, 1.6, 0.8));
    });
    still(folder, "qv_order_address_icon", CGSizeMake(9, 10), [&](const CGContextRef& c, CGSize) {
        CGContextBeginPath(c);
        CGContextAddArc(c, 4.5, 4, 3.6, M_PI * 0.8, M_PI * 0.2, false);
        CGContextAddLineToPoint(c, 4.5, 9.6);
        CGContextClosePath(c);
        fill(c, dark);
        CGContextFillPath(c);
        fill(c, UIColor::whiteColor());
        CGContextFillEllipseInRect(c, CGRectMake(3.2, 2.7, 2.6, 2.6));
    });
    still(folder, "qv_order_idcard_icon", CGSizeMake(18, 12), [&](const CGContextRef& c, CGSize) {
        strokeRoundedRect(c, CGRectMake(0.5, 0.5, 17, 11), 1.5, dark, 1);
        fill(c, dark);
        CGContextFillEllipseInRect(c, CGRectMake(3, 3, 4, 4));
        CGContextFillRect(c, CGRectMake(9, 3.5, 6, 1));
        CGContextFillRect(c, CGRectMake(9, 6.5, 5, 1));
        CGContextFillRect(c, CGRectMake(3, 8, 4, 1));
    });
    still(folder, "qv_order_map", CGSizeMake(61, 15), [&](const CGContextRef& c, CGSize s) {
        strokeRoundedRect(c, CGRectMake(0.5, 0.5, s.width - 1, s.height - 1), 7, red, 1);
        glyph(c, "查看地图", CGRectMake(4, 0, s.width - 8, s.height), 10, red, false);
    });
    // The pickup code: the mascot peeking over the card, the card's title band.
    animated(folder, "qv_order_xiaoxun2", CGSizeMake(103, 65), 6, 25, [&](const CGContextRef& c, CGSize s, int i) {
        mascot(c, s, i == 3, i % 2 == 0 ? 0 : 1.5);
    });
    still(folder, "qv_order_xiaoxun", CGSizeMake(100, 62), [&](const CGContextRef& c, CGSize s) { mascot(c, s, false, 0); });
    still(folder, "qv_order_qrcode_bg", CGSizeMake(345, 120), [&](const CGContextRef& c, CGSize s) {
        CGContextDrawLinearGradient(c, CGGradientCreateWithColors({rgb(240, 40, 40).CGColor(), rgb(205, 0, 16).CGColor()}),
                                    CGPointMake(0, 0), CGPointMake(s.width, s.height), 0);
        fill(c, UIColor::colorWithWhite(1, 0.08));
        CGContextFillEllipseInRect(c, CGRectMake(s.width - 90, -40, 140, 140));
        CGContextFillEllipseInRect(c, CGRectMake(-30, 70, 90, 90));
    });
    // The pay result page: the red top and the three status marks.
    still(folder, "qv_order_top_bg", CGSizeMake(375, 261), [&](const CGContextRef& c, CGSize s) {
        CGContextDrawLinearGradient(c, CGGradientCreateWithColors({rgb(250, 60, 50).CGColor(), rgb(225, 0, 18).CGColor()}),
                                    CGPointMake(0, 0), CGPointMake(0, s.height), 0);
        fill(c, UIColor::colorWithWhite(1, 0.07));
        CGContextFillEllipseInRect(c, CGRectMake(s.width - 140, -80, 260, 260));
    });
    still(folder, "qv_order_res_suc", CGSizeMake(34, 32), [&](const CGContextRef& c, CGSize) {
        tick(c, CGRectMake(5, 8, 24, 16), UIColor::whiteColor(), 3.5);
    });
    still(folder, "qv_order_res_error", CGSizeMake(34, 32), [&](const CGContextRef& c, CGSize) {
        stroke(c, UIColor::whiteColor(), 3.5);
        polyline(c, {CGPointMake(9, 8), CGPointMake(25, 24)});
        CGContextStrokePath(c);
        polyline(c, {CGPointMake(25, 8), CGPointMake(9, 24)});
        CGContextStrokePath(c);
    });
    still(folder, "qv_order_res_loading", CGSizeMake(34, 32), [&](const CGContextRef& c, CGSize) {
        fill(c, UIColor::whiteColor());
        for (int i = 0; i < 3; ++i) CGContextFillEllipseInRect(c, CGRectMake(5.5 + 9 * i, 12.5, 5 + i * 0.5, 5 + i * 0.5));
    });
    // The confirmation screens' marks.
    still(folder, "qv_order_check", CGSizeMake(24, 24), [&](const CGContextRef& c, CGSize) {
        tick(c, CGRectMake(5, 7, 14, 10), red, 2.2);
    });
    still(folder, "qv_order_right_arrow", CGSizeMake(16, 16), [&](const CGContextRef& c, CGSize) {
        chevron(c, CGRectMake(6, 3.5, 4.5, 9), grey, 1.4, false);
    });
    still(folder, "qv_order_delivery_nor", CGSizeMake(18, 18), [&](const CGContextRef& c, CGSize s) { radio(c, s, red, false); });
    still(folder, "qv_order_delivery_sel", CGSizeMake(18, 18), [&](const CGContextRef& c, CGSize s) { radio(c, s, red, true); });
    still(folder, "qv_order_pay_cyc", CGSizeMake(6, 6), [&](const CGContextRef& c, CGSize) {
        fill(c, red);
        CGContextFillEllipseInRect(c, CGRectMake(0.5, 0.5, 5, 5));
    });
}

// The reservation detail's header, behind its white (or, on grey, black)
// title and state: the shapes stay at the right so that the texts at the left
// read on the flat colour.
void header(const CGContextRef& c, CGSize s, const UIColor& top, const UIColor& bottom, CGFloat glow) {
    CGContextDrawLinearGradient(c, CGGradientCreateWithColors({top.CGColor(), bottom.CGColor()}), CGPointMake(0, 0),
                                CGPointMake(0, s.height), 0);
    fill(c, UIColor::colorWithWhite(1, glow));
    CGContextFillEllipseInRect(c, CGRectMake(s.width - 150, -90, 260, 260));
    CGContextFillEllipseInRect(c, CGRectMake(s.width - 70, s.height - 80, 140, 140));
}

void drawReservationImages(const fs::path& folder) {
    fs::create_directories(folder);
    // Soft shapes only: drawn once at one pixel a point, stretched to fill.
    const CGSize size = CGSizeMake(375, 261);
    // Won (to pay, ordered): the brand's red.
    background(folder, "reservation_red_bg", size, [](const CGContextRef& c, CGSize s) {
        header(c, s, rgb(236, 62, 52), rgb(200, 16, 28), 0.08);
    });
    // Waiting: a deep gold, dark enough for white text.
    background(folder, "reservation_golden_bg", size, [](const CGContextRef& c, CGSize s) {
        header(c, s, rgb(196, 160, 92), rgb(160, 118, 52), 0.09);
    });
    // Lost or expired: a quiet grey under black text.
    background(folder, "reservation_gray_bg", size, [](const CGContextRef& c, CGSize s) {
        header(c, s, rgb(226, 226, 228), rgb(200, 200, 204), 0.25);
    });
}

// The tab bar's icons, 28 points square: a grey outline for a tab that is not
// selected, the brand's red (filled where the shape allows) for the one that is.
void drawTabBarImages(const fs::path& folder) {
    fs::create_directories(folder);
    const CGSize size = CGSizeMake(28, 28);
    const UIColor grey = rgb(140, 140, 140);
    const UIColor red = rgb(230, 0, 18);
    using Icon = std::function<void(const CGContextRef&, const UIColor&, bool)>;
    const auto both = [&](const std::string& normal, const std::string& selected, const Icon& icon) {
        if (!normal.empty())
            still(folder, normal, size, [&](const CGContextRef& c, CGSize) { icon(c, grey, false); });
        still(folder, selected, size, [&](const CGContextRef& c, CGSize) { icon(c, red, true); });
    };
    // Home: a house with a door.
    both("home_normal_ic", "home_click_ic", [](const CGContextRef& c, const UIColor& colour, bool selected) {
        polyline(c, {CGPointMake(4, 13), CGPointMake(14, 4.5), CGPointMake(24, 13)});
        stroke(c, colour, 2);
        CGContextStrokePath(c);
        roundedRect(c, CGRectMake(7, 12, 14, 12), 1.5);
        if (selected) {
            fill(c, colour);
            CGContextFillPath(c);
            fill(c, UIColor::whiteColor());
        } else {
            stroke(c, colour, 2);
            CGContextStrokePath(c);
            fill(c, colour);
        }
        CGContextFillRect(c, CGRectMake(12, 17, 4, 7));
    });
    // Mall: a shopping bag with its handle.
    both("mall_normal_ic", "mall_click_ic", [](const CGContextRef& c, const UIColor& colour, bool selected) {
        roundedRect(c, CGRectMake(5, 10, 18, 14), 2);
        if (selected) {
            fill(c, colour);
            CGContextFillPath(c);
        } else {
            stroke(c, colour, 2);
            CGContextStrokePath(c);
        }
        CGContextBeginPath(c);
        CGContextAddArc(c, 14, 10, 4.5, M_PI, 0, false);
        stroke(c, colour, 2);
        CGContextStrokePath(c);
        if (selected) {
            fill(c, UIColor::whiteColor());
            CGContextFillEllipseInRect(c, CGRectMake(9, 14, 2.4, 2.4));
            CGContextFillEllipseInRect(c, CGRectMake(16.6, 14, 2.4, 2.4));
        }
    });
    // Discover: a compass.
    both("store_normal_ic", "store_click_ic", [](const CGContextRef& c, const UIColor& colour, bool selected) {
        const CGRect ring = CGRectMake(4, 4, 20, 20);
        if (selected) {
            fill(c, colour);
            CGContextFillEllipseInRect(c, ring);
        } else {
            stroke(c, colour, 2);
            CGContextStrokeEllipseInRect(c, ring);
        }
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, 18.5, 9.5);
        CGContextAddLineToPoint(c, 15.6, 15.6);
        CGContextAddLineToPoint(c, 9.5, 18.5);
        CGContextAddLineToPoint(c, 12.4, 12.4);
        CGContextClosePath(c);
        fill(c, selected ? UIColor::whiteColor() : colour);
        CGContextFillPath(c);
    });
    // Games: a game pad; the tab shows it in colour whether selected or not.
    both("", "game_click_ic", [](const CGContextRef& c, const UIColor& colour, bool) {
        fillRoundedRect(c, CGRectMake(3, 8, 22, 13), 6.5, colour);
        fill(c, UIColor::whiteColor());
        CGContextFillRect(c, CGRectMake(7, 13.6, 6, 1.8));
        CGContextFillRect(c, CGRectMake(9.1, 11.5, 1.8, 6));
        CGContextFillEllipseInRect(c, CGRectMake(17, 11.5, 2.4, 2.4));
        CGContextFillEllipseInRect(c, CGRectMake(19.6, 15, 2.4, 2.4));
    });
    // Me: head and shoulders.
    both("my_normal_ic", "my_click_ic", [](const CGContextRef& c, const UIColor& colour, bool selected) {
        const CGRect head = CGRectMake(9.5, 4, 9, 9);
        CGContextBeginPath(c);
        CGContextAddArc(c, 14, 25, 9.5, M_PI, 0, false);
        CGContextClosePath(c);
        if (selected) {
            // The shoulders' path first: filling the head starts a new path.
            fill(c, colour);
            CGContextFillPath(c);
            CGContextFillEllipseInRect(c, head);
        } else {
            stroke(c, colour, 2);
            CGContextStrokePath(c);
            CGContextStrokeEllipseInRect(c, head);
        }
    });
}

// ------------------------------------------------------------ screens' pictures

const UIColor kBrand = rgb(230, 0, 18);
const UIColor kGold = rgb(193, 158, 90);
const UIColor kDark = rgb(51, 51, 51);
const UIColor kGrey = rgb(153, 153, 153);
const UIColor kLight = rgb(221, 221, 221);

// A map pin filling `box`: a disc drawn to a point, with a hole.
void pin(const CGContextRef& c, CGRect box, const UIColor& colour) {
    const CGFloat r = box.size.width * 0.42;
    const CGFloat cx = CGRectGetMidX(box), cy = box.origin.y + r + box.size.height * 0.04;
    CGContextBeginPath(c);
    CGContextAddArc(c, cx, cy, r, M_PI * 0.8, M_PI * 0.2, false);
    CGContextAddLineToPoint(c, cx, CGRectGetMaxY(box));
    CGContextClosePath(c);
    fill(c, colour);
    CGContextFillPath(c);
    fill(c, UIColor::whiteColor());
    CGContextFillEllipseInRect(c, CGRectMake(cx - r * 0.4, cy - r * 0.4, r * 0.8, r * 0.8));
}

// A small triangle pointing down, filling `box`.
void dropDown(const CGContextRef& c, CGRect box, const UIColor& colour) {
    polyline(c,
             {CGPointMake(CGRectGetMinX(box), CGRectGetMinY(box)), CGPointMake(CGRectGetMaxX(box), CGRectGetMinY(box)),
              CGPointMake(CGRectGetMidX(box), CGRectGetMaxY(box))});
    CGContextClosePath(c);
    fill(c, colour);
    CGContextFillPath(c);
}

// A corner ribbon in the top-right of an s x s square, its text turned along it.
void cornerBadge(const CGContextRef& c, CGSize s, const UIColor& colour, const std::string& text) {
    polyline(c, {CGPointMake(0, 0), CGPointMake(s.width, 0), CGPointMake(s.width, s.height)});
    CGContextClosePath(c);
    fill(c, colour);
    CGContextFillPath(c);
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, s.width * 0.66, s.height * 0.34);
    CGContextRotateCTM(c, M_PI / 4);
    glyph(c, text, CGRectMake(-s.width / 2, -6, s.width, 12), 10, UIColor::whiteColor());
    CGContextRestoreGState(c);
}

// A soft round plate under an empty page's drawing.
void plate(const CGContextRef& c, CGSize s) {
    fill(c, rgb(245, 245, 247));
    CGContextFillEllipseInRect(c, CGRectMake(s.width * 0.08, s.height * 0.08, s.width * 0.84, s.height * 0.84));
    fill(c, rgb(232, 232, 236));
    CGContextFillEllipseInRect(c, CGRectMake(s.width * 0.2, s.height * 0.82, s.width * 0.6, s.height * 0.08));
}

void softBanner(const CGContextRef& c, CGSize s, const UIColor& top, const UIColor& bottom) {
    CGContextDrawLinearGradient(c, CGGradientCreateWithColors({top.CGColor(), bottom.CGColor()}), CGPointMake(0, 0),
                                CGPointMake(s.width, s.height), 0);
    fill(c, UIColor::colorWithWhite(1, 0.1));
    CGContextFillEllipseInRect(c, CGRectMake(s.width * 0.62, -s.height * 0.4, s.height * 1.2, s.height * 1.2));
    CGContextFillEllipseInRect(c, CGRectMake(-s.height * 0.3, s.height * 0.55, s.height * 0.8, s.height * 0.8));
}

// The busy animation: three dots going round, frame i lit at dot i.
void busyDots(const CGContextRef& c, CGPoint centre, CGFloat radius, int frame, const UIColor& lit,
              const UIColor& unlit) {
    for (int d = 0; d < 8; ++d) {
        const double a = d * M_PI / 4 - M_PI / 2;
        const CGFloat x = centre.x + radius * std::cos(a), y = centre.y + radius * std::sin(a);
        const int age = (frame - d + 8) % 8;
        fill(c, age < 3 ? lit : unlit);
        const CGFloat r = age < 3 ? radius * (0.22 - age * 0.04) : radius * 0.1;
        CGContextFillEllipseInRect(c, CGRectMake(x - r, y - r, 2 * r, 2 * r));
    }
}

// The base UI's own pictures: the bundle's ("JQUI.bundle") and those the base
// UI reads from the top of the app bundle ("JQUIImages": the check button's
// marks, the loading dots' frames, the busy overlay's animation).
void drawBaseUIScreens(const fs::path& bundle, const fs::path& top) {
    fs::create_directories(bundle);
    fs::create_directories(top);
    const UIColor white = UIColor::whiteColor();
    // The address card's envelope edge: red and blue slanted bars, stretched
    // across the screen.
    still(bundle, "address_envelope", CGSizeMake(375, 5), [](const CGContextRef& c, CGSize s) {
        for (int i = 0; i * 24 < s.width + 24; ++i) {
            const CGFloat x = i * 24;
            polyline(c, {CGPointMake(x, s.height), CGPointMake(x + 5, 0), CGPointMake(x + 17, 0),
                         CGPointMake(x + 12, s.height)});
            CGContextClosePath(c);
            fill(c, i % 2 == 0 ? rgb(230, 80, 80) : rgb(90, 140, 220));
            CGContextFillPath(c);
        }
    });
    // The toasts' marks, white on the dark toast, 24 points.
    still(bundle, "toast_success_ic", CGSizeMake(24, 24), [white](const CGContextRef& c, CGSize) {
        stroke(c, white, 1.6);
        CGContextStrokeEllipseInRect(c, CGRectMake(1.5, 1.5, 21, 21));
        tick(c, CGRectMake(7, 8.5, 10, 7), white, 1.8);
    });
    still(bundle, "toast_failure_ic", CGSizeMake(24, 24), [white](const CGContextRef& c, CGSize) {
        stroke(c, white, 1.6);
        CGContextStrokeEllipseInRect(c, CGRectMake(1.5, 1.5, 21, 21));
        cross(c, CGRectMake(8.5, 8.5, 7, 7), white, 1.8);
    });
    still(bundle, "toast_prompt_ic", CGSizeMake(24, 24), [white](const CGContextRef& c, CGSize s) {
        stroke(c, white, 1.6);
        CGContextStrokeEllipseInRect(c, CGRectMake(1.5, 1.5, 21, 21));
        glyph(c, "!", CGRectMake(0, 0, s.width, s.height), 14, white);
    });
    // The picture captcha: a speckled grey ground, and the red stroke laid
    // over the characters the prompt asks for; both fill the code view.
    still(bundle, "commoditydetail_popup_verify_bg", CGSizeMake(120, 40), [](const CGContextRef& c, CGSize s) {
        fill(c, rgb(243, 243, 245));
        CGContextFillRect(c, CGRectMake(0, 0, s.width, s.height));
        for (int i = 0; i < 40; ++i) {
            fill(c, rgb(200 + (i * 7) % 40, 200 + (i * 13) % 40, 210 + (i * 5) % 30));
            CGContextFillEllipseInRect(c, CGRectMake((i * 37) % 120, (i * 23) % 40, 2, 2));
        }
        for (int i = 0; i < 3; ++i) {
            polyline(c, {CGPointMake(0, 8 + i * 12), CGPointMake(60, 14 + i * 9), CGPointMake(120, 6 + i * 13)});
            stroke(c, rgb(215, 215, 222), 0.8);
            CGContextStrokePath(c);
        }
    });
    still(bundle, "commoditydetail_ic_popup_verify_lineation", CGSizeMake(120, 40),
          [](const CGContextRef& c, CGSize s) {
              CGContextBeginPath(c);
              CGContextMoveToPoint(c, 4, s.height * 0.55);
              for (int x = 4; x <= 116; x += 4) CGContextAddLineToPoint(c, x, s.height * 0.55 + 3 * std::sin(x / 8.0));
              stroke(c, kBrand, 1.6);
              CGContextStrokePath(c);
          });
    // The pay loading card's mark: a white ring with the currency sign, on
    // the card's dark mask.
    still(bundle, "commodityorder_pay_ic", CGSizeMake(30, 30), [white](const CGContextRef& c, CGSize s) {
        stroke(c, white, 2);
        CGContextStrokeEllipseInRect(c, CGRectMake(2, 2, s.width - 4, s.height - 4));
        glyph(c, "¥", CGRectMake(0, 0, s.width, s.height), 15, white);
    });
    // The scroll-to-top button: a white disc with an arrow under a bar.
    const auto stick = [](const UIColor& disc) {
        return [disc](const CGContextRef& c, CGSize s) {
            fill(c, disc);
            CGContextFillEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
            stroke(c, rgb(0, 0, 0, 0.12), 1);
            CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
            stroke(c, kDark, 2);
            polyline(c, {CGPointMake(14, 13), CGPointMake(30, 13)});
            CGContextStrokePath(c);
            polyline(c, {CGPointMake(15, 25), CGPointMake(22, 18), CGPointMake(29, 25)});
            CGContextStrokePath(c);
            polyline(c, {CGPointMake(22, 18), CGPointMake(22, 32)});
            CGContextStrokePath(c);
        };
    };
    still(bundle, "homepage_ic_stick_nor", CGSizeMake(44, 44), stick(white));
    still(bundle, "homepage_ic_stick_pressed", CGSizeMake(44, 44), stick(rgb(230, 230, 230)));
    // The asset grid's check box, over a photo: a white ring on a shade, the
    // brand's red with a tick, a faded ring for an asset that cannot be chosen.
    const CGSize box = CGSizeMake(22, 22);
    still(bundle, "returngoods_returns_checkbox_nor", box, [white](const CGContextRef& c, CGSize s) {
        fill(c, rgb(0, 0, 0, 0.25));
        CGContextFillEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
        stroke(c, white, 1.5);
        CGContextStrokeEllipseInRect(c, CGRectMake(1.5, 1.5, s.width - 3, s.height - 3));
    });
    still(bundle, "returngoods_returns_checkbox_selected", box,
          [](const CGContextRef& c, CGSize s) { radio(c, s, kBrand, true); });
    still(bundle, "returngoods_returns_checkbox_disable", box, [](const CGContextRef& c, CGSize s) {
        fill(c, rgb(255, 255, 255, 0.5));
        CGContextFillEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
        stroke(c, rgb(191, 191, 191), 1.5);
        CGContextStrokeEllipseInRect(c, CGRectMake(1.5, 1.5, s.width - 3, s.height - 3));
    });
    // The commodity browser's "more" pull at the right edge.
    still(bundle, "subject_subject_new_ic_left", CGSizeMake(16, 16),
          [](const CGContextRef& c, CGSize) { chevron(c, CGRectMake(5.5, 3, 5, 10), kGrey, 1.5, true); });
    // The loading view's empty and error pages, 124 points on a soft plate:
    // nothing found (a box and a magnifier), the server busy (a cloud with a
    // warning), no network (the signal struck through).
    const CGSize page = CGSizeMake(124, 124);
    still(bundle, "emptyerror_empty_icon_returngoods", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        fillRoundedRect(c, CGRectMake(30, 48, 52, 42), 4, rgb(250, 214, 216));
        polyline(c, {CGPointMake(30, 48), CGPointMake(40, 36), CGPointMake(72, 36), CGPointMake(82, 48)});
        CGContextClosePath(c);
        fill(c, rgb(245, 170, 175));
        CGContextFillPath(c);
        stroke(c, kGrey, 4);
        CGContextStrokeEllipseInRect(c, CGRectMake(62, 56, 24, 24));
        polyline(c, {CGPointMake(83, 77), CGPointMake(94, 88)});
        CGContextStrokePath(c);
    });
    still(bundle, "emptyerror_empty_icon_dataerror", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        fill(c, rgb(210, 214, 224));
        CGContextFillEllipseInRect(c, CGRectMake(28, 50, 34, 30));
        CGContextFillEllipseInRect(c, CGRectMake(44, 38, 40, 40));
        CGContextFillEllipseInRect(c, CGRectMake(68, 52, 30, 28));
        CGContextFillRect(c, CGRectMake(44, 64, 40, 16));
        fill(c, kBrand);
        CGContextFillEllipseInRect(c, CGRectMake(52, 58, 20, 20));
        glyph(c, "!", CGRectMake(52, 58, 20, 20), 14, UIColor::whiteColor());
    });
    still(bundle, "emptyerror_empty_icon_nowifi", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        const CGPoint base = CGPointMake(62, 84);
        fill(c, kGrey);
        CGContextFillEllipseInRect(c, CGRectMake(base.x - 5, base.y - 5, 10, 10));
        for (int arc = 1; arc <= 3; ++arc) {
            CGContextBeginPath(c);
            CGContextAddArc(c, base.x, base.y, 13.0 * arc, -M_PI * 0.75, -M_PI * 0.25, false);
            stroke(c, kGrey, 5);
            CGContextStrokePath(c);
        }
        stroke(c, kBrand, 4);
        polyline(c, {CGPointMake(38, 36), CGPointMake(86, 88)});
        CGContextStrokePath(c);
    });
    // The queueing card (180 x 190, the animation fills it): a red ground,
    // the dots going round, and a darker band at the foot for the white
    // caption; flat colours of the GIF's palette, so nothing bands.
    animated(bundle, "system_busy", CGSizeMake(180, 190), 8, 12, [](const CGContextRef& c, CGSize s, int i) {
        fill(c, rgb(204, 0, 0));
        CGContextFillRect(c, CGRectMake(0, 0, s.width, s.height));
        fill(c, rgb(255, 51, 51));
        CGContextFillEllipseInRect(c, CGRectMake(s.width - 80, -50, 150, 150));
        busyDots(c, CGPointMake(s.width / 2, 78), 34, i, UIColor::whiteColor(), rgb(255, 102, 102));
        fill(c, rgb(153, 0, 0));
        CGContextFillRect(c, CGRectMake(0, s.height - 44, s.width, 44));
    });
    // The busy overlay over a page (124 points, clear around it, the grey
    // caption below).
    animated(top, "system_busy", CGSizeMake(124, 124), 8, 12, [](const CGContextRef& c, CGSize s, int i) {
        busyDots(c, CGPointMake(s.width / 2, s.height / 2), 40, i, kBrand, rgb(230, 0, 18, 0.25));
    });
    // The check button's marks, 18 points.
    still(top, "address_default_nor", CGSizeMake(18, 18),
          [](const CGContextRef& c, CGSize s) { radio(c, s, kBrand, false); });
    still(top, "cart_radiobtn_selected", CGSizeMake(18, 18),
          [](const CGContextRef& c, CGSize s) { radio(c, s, kBrand, true); });
    // The pay loading card's dots, 24 x 4: frames 1 to 3 light the first one,
    // two and three dots, the fourth none before the loop starts again.
    for (int frame = 1; frame <= 4; ++frame) {
        still(top, "commodityorder_loading_00" + std::to_string(frame), CGSizeMake(24, 4),
              [frame](const CGContextRef& c, CGSize) {
                  for (int d = 0; d < 3; ++d) {
                      fill(c, d < frame && frame < 4 ? UIColor::whiteColor() : rgb(255, 255, 255, 0.35));
                      CGContextFillEllipseInRect(c, CGRectMake(2 + d * 8, 0, 4, 4));
                  }
              });
    }
}

// The identity screens' pictures ("QVAuth.bundle"), and the check boxes they
// and the reservation alert read from the top of the app bundle ("QVAuthImages").
void drawIdentityScreens(const fs::path& bundle, const fs::path& top) {
    fs::create_directories(bundle);
    fs::create_directories(top);
    const UIColor white = UIColor::whiteColor();
    const UIColor blue = rgb(43, 99, 255);
    const UIColor slate = rgb(160, 176, 204);
    // The card scan (on the camera's black): back arrow, the scan frame's
    // corners, the tips' bullets.
    still(bundle, "back", CGSizeMake(20, 20),
          [white](const CGContextRef& c, CGSize) { chevron(c, CGRectMake(6, 3, 7, 14), white, 2, true); });
    still(bundle, "detectBorder", CGSizeMake(360, 227), [white](const CGContextRef& c, CGSize s) {
        const CGFloat l = 28, in = 2;
        stroke(c, white, 3);
        for (const auto& corner : {std::make_pair(in, in), std::make_pair(s.width - in, in),
                                   std::make_pair(in, s.height - in), std::make_pair(s.width - in, s.height - in)}) {
            const CGFloat dx = corner.first < s.width / 2 ? l : -l, dy = corner.second < s.height / 2 ? l : -l;
            polyline(c, {CGPointMake(corner.first + dx, corner.second), CGPointMake(corner.first, corner.second),
                         CGPointMake(corner.first, corner.second + dy)});
            CGContextStrokePath(c);
        }
    });
    still(bundle, "ellipse", CGSizeMake(10, 10), [white](const CGContextRef& c, CGSize s) {
        fill(c, white);
        CGContextFillEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
    });
    // The card screen: the grey slots and the card sides waiting in them.
    still(bundle, "cardBackground", CGSizeMake(303, 140), [slate](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(0, 0, s.width, s.height), 8, rgb(244, 246, 250));
        CGContextSetLineDash(c, 0, {6, 4});
        strokeRoundedRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2), 8, slate, 1);
        CGContextSetLineDash(c, 0, {});
    });
    const auto cardSide = [slate](bool front) {
        return [slate, front](const CGContextRef& c, CGSize s) {
            card(c, CGRectMake(1, 1, s.width - 2, s.height - 2), 8, rgb(226, 233, 246), slate, 1.5);
            fill(c, slate);
            if (front) {
                for (int i = 0; i < 4; ++i) CGContextFillRect(c, CGRectMake(14, 22 + i * 18, 70 - i * 8, 6));
                CGContextFillEllipseInRect(c, CGRectMake(112, 24, 34, 34));
                CGContextBeginPath(c);
                CGContextAddArc(c, 129, 92, 26, M_PI, 0, false);
                CGContextClosePath(c);
                CGContextFillPath(c);
            } else {
                stroke(c, slate, 3);
                CGContextStrokeEllipseInRect(c, CGRectMake(16, 16, 32, 32));
                for (int i = 0; i < 2; ++i) CGContextFillRect(c, CGRectMake(60, 22 + i * 14, 90, 6));
                for (int i = 0; i < 2; ++i) CGContextFillRect(c, CGRectMake(48, 72 + i * 14, 104, 6));
            }
        };
    };
    still(bundle, "cardFront", CGSizeMake(168, 110), cardSide(true));
    still(bundle, "cardBack", CGSizeMake(168, 110), cardSide(false));
    // The face check (on white): back, the voice switch, the face to match.
    still(bundle, "ico_back", CGSizeMake(24, 24),
          [](const CGContextRef& c, CGSize) { chevron(c, CGRectMake(7, 4, 8, 16), kDark, 2, true); });
    const auto speaker = [](bool open) {
        return [open](const CGContextRef& c, CGSize) {
            polyline(c, {CGPointMake(3, 9), CGPointMake(7, 9), CGPointMake(12, 4), CGPointMake(12, 20),
                         CGPointMake(7, 15), CGPointMake(3, 15)});
            CGContextClosePath(c);
            fill(c, kDark);
            CGContextFillPath(c);
            stroke(c, kDark, 1.6);
            if (open) {
                for (const CGFloat r : {4.0, 7.5}) {
                    CGContextBeginPath(c);
                    CGContextAddArc(c, 13, 12, r, -M_PI / 3, M_PI / 3, false);
                    CGContextStrokePath(c);
                }
            } else {
                cross(c, CGRectMake(15.5, 9, 6, 6), kDark, 1.6);
            }
        };
    };
    still(bundle, "ico_voice_open", CGSizeMake(24, 24), speaker(true));
    still(bundle, "ico_voice_close", CGSizeMake(24, 24), speaker(false));
    still(bundle, "pic_front", CGSizeMake(140, 140), [blue](const CGContextRef& c, CGSize s) {
        fill(c, rgb(236, 241, 255));
        CGContextFillEllipseInRect(c, CGRectMake(2, 2, s.width - 4, s.height - 4));
        stroke(c, blue, 3);
        CGContextStrokeEllipseInRect(c, CGRectMake(44, 28, 52, 64));
        fill(c, blue);
        CGContextFillEllipseInRect(c, CGRectMake(56, 52, 7, 7));
        CGContextFillEllipseInRect(c, CGRectMake(77, 52, 7, 7));
        CGContextBeginPath(c);
        CGContextAddArc(c, 70, 68, 10, 0.3, M_PI - 0.3, false);
        CGContextStrokePath(c);
        CGContextBeginPath(c);
        CGContextAddArc(c, 70, 134, 44, M_PI * 1.15, M_PI * 1.85, false);
        CGContextStrokePath(c);
    });
    // The close marks of the toast (24) and the agreement sheet (16).
    still(bundle, "close", CGSizeMake(24, 24),
          [](const CGContextRef& c, CGSize) { cross(c, CGRectMake(6, 6, 12, 12), kGrey, 1.8); });
    still(bundle, "close_ic", CGSizeMake(16, 16),
          [](const CGContextRef& c, CGSize) { cross(c, CGRectMake(3.5, 3.5, 9, 9), kGrey, 1.5); });
    // The agreement check boxes, 18 points: an empty grey square, the gold
    // one with a white tick.
    still(top, "checkbox_disable", CGSizeMake(18, 18), [](const CGContextRef& c, CGSize s) {
        strokeRoundedRect(c, CGRectMake(1.5, 1.5, s.width - 3, s.height - 3), 3, rgb(191, 191, 191), 1.2);
    });
    still(top, "checkbox_selected", CGSizeMake(18, 18), [white](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2), 3, kGold);
        tick(c, CGRectMake(4.5, 5.5, 9, 7), white, 1.8);
    });
}

// The pickup-store screens' pictures ("QVShop.bundle"; copied to the top of
// the app bundle as well, where the change-shop bar and the nearby list read theirs).
void drawShopScreens(const fs::path& bundle) {
    fs::create_directories(bundle);
    still(bundle, "shop_address_selection_ic", CGSizeMake(15, 15),
          [](const CGContextRef& c, CGSize) { pin(c, CGRectMake(2, 0.5, 11, 14), kBrand); });
    still(bundle, "lbs_ic", CGSizeMake(15, 15),
          [](const CGContextRef& c, CGSize) { pin(c, CGRectMake(2, 0.5, 11, 14), kBrand); });
    still(bundle, "shop_drop_down_arrow_ic", CGSizeMake(9, 5),
          [](const CGContextRef& c, CGSize s) { dropDown(c, CGRectMake(0, 0, s.width, s.height), kDark); });
    still(bundle, "dropdown_arrow_ic", CGSizeMake(9, 5),
          [](const CGContextRef& c, CGSize s) { dropDown(c, CGRectMake(0, 0, s.width, s.height), kDark); });
    still(bundle, "position_ic", CGSizeMake(12, 12),
          [](const CGContextRef& c, CGSize) { pin(c, CGRectMake(1.5, 0.5, 9, 11), kGrey); });
    still(bundle, "changeshop_address_ic", CGSizeMake(12, 12),
          [](const CGContextRef& c, CGSize) { pin(c, CGRectMake(1.5, 0.5, 9, 11), kGrey); });
    still(bundle, "changeshop_selected_ic", CGSizeMake(24, 24),
          [](const CGContextRef& c, CGSize s) { radio(c, CGSizeMake(s.width, s.height), kBrand, true); });
    still(bundle, "changeshop_noinventory_ic", CGSizeMake(50, 50),
          [](const CGContextRef& c, CGSize s) { cornerBadge(c, s, rgb(178, 178, 178), "无货"); });
    still(bundle, "shop_nearest_ic", CGSizeMake(50, 50),
          [](const CGContextRef& c, CGSize s) { cornerBadge(c, s, kBrand, "最近"); });
    // The shop lists' empty pages (the error view's icon), 124 points: no
    // shop here, no location, the query failed, no shop near.
    const CGSize page = CGSizeMake(124, 124);
    const auto shopFront = [](const CGContextRef& c) {
        fill(c, rgb(250, 214, 216));
        CGContextFillRect(c, CGRectMake(36, 52, 52, 36));
        fill(c, rgb(245, 170, 175));
        polyline(c, {CGPointMake(30, 52), CGPointMake(38, 36), CGPointMake(86, 36), CGPointMake(94, 52)});
        CGContextClosePath(c);
        CGContextFillPath(c);
        fill(c, UIColor::whiteColor());
        CGContextFillRect(c, CGRectMake(54, 64, 16, 24));
    };
    still(bundle, "changeshop_noshop_ic", page, [shopFront](const CGContextRef& c, CGSize s) {
        plate(c, s);
        shopFront(c);
    });
    still(bundle, "nearby_shop_placeholder_ic", page, [shopFront](const CGContextRef& c, CGSize s) {
        plate(c, s);
        shopFront(c);
        pin(c, CGRectMake(74, 24, 22, 28), kBrand);
    });
    still(bundle, "selectshop_nolocation_icon", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        pin(c, CGRectMake(40, 26, 44, 58), kGrey);
        stroke(c, kBrand, 4);
        polyline(c, {CGPointMake(36, 30), CGPointMake(88, 86)});
        CGContextStrokePath(c);
    });
    still(bundle, "changeshop_check_error_ic", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        card(c, CGRectMake(38, 28, 48, 62), 5, UIColor::whiteColor(), rgb(200, 204, 214), 2);
        fill(c, kBrand);
        CGContextFillEllipseInRect(c, CGRectMake(70, 70, 24, 24));
        glyph(c, "!", CGRectMake(70, 70, 24, 24), 16, UIColor::whiteColor());
    });
}

// The reservation screens' pictures, read from the top of the app bundle.
void drawReservationScreens(const fs::path& folder) {
    fs::create_directories(folder);
    const UIColor orange = rgb(244, 143, 24);
    still(folder, "Reservation_notice", CGSizeMake(18, 18), [orange](const CGContextRef& c, CGSize s) {
        fill(c, orange);
        CGContextFillEllipseInRect(c, CGRectMake(1, 1, s.width - 2, s.height - 2));
        glyph(c, "!", CGRectMake(0, 0, s.width, s.height), 12, UIColor::whiteColor());
    });
    // The reserve and detail screens' shop and person cards: the pickup mark
    // (28 x 15), the ID card mark (18 x 12) and the real-name badges, 16
    // points high, their width following their words.
    still(folder, "pick_up_methods_ic", CGSizeMake(28, 15), [](const CGContextRef& c, CGSize s) {
        strokeRoundedRect(c, CGRectMake(0.5, 0.5, s.width - 1, s.height - 1), 3, kGold, 1);
        glyph(c, "自提", CGRectMake(0, 0, s.width, s.height), 9, kGold, false);
    });
    still(folder, "id_card_ic", CGSizeMake(18, 12), [](const CGContextRef& c, CGSize s) {
        strokeRoundedRect(c, CGRectMake(0.5, 0.5, s.width - 1, s.height - 1), 2, kGrey, 1);
        fill(c, kGrey);
        CGContextFillEllipseInRect(c, CGRectMake(3, 3, 4, 4));
        CGContextFillRect(c, CGRectMake(2.5, 7.5, 5, 2));
        CGContextFillRect(c, CGRectMake(9.5, 3.5, 6, 1));
        CGContextFillRect(c, CGRectMake(9.5, 6, 6, 1));
        CGContextFillRect(c, CGRectMake(9.5, 8.5, 4, 1));
    });
    struct Badge {
        const char* name;
        const char* words;
        UIColor colour;
    };
    for (const Badge& b : {Badge{"certified", "已认证", rgb(76, 175, 80)}, Badge{"certifysubmitted", "审核中", kGold},
                           Badge{"certifyfailed", "认证失败", kBrand}, Badge{"uncertification", "未认证", kGrey}}) {
        const CGFloat width = std::string(b.words).size() / 3 * 10 + 10;
        still(folder, b.name, CGSizeMake(width, 16), [b](const CGContextRef& c, CGSize s) {
            strokeRoundedRect(c, CGRectMake(0.5, 0.5, s.width - 1, s.height - 1), 8, b.colour, 1);
            glyph(c, b.words, CGRectMake(0, 0, s.width, s.height), 10, b.colour, false);
        });
    }
    // The choose screen's marks, 18 points: the gold disc with a tick, the empty ring.
    still(folder, "Reservation_choosed", CGSizeMake(18, 18),
          [](const CGContextRef& c, CGSize s) { radio(c, s, kGold, true); });
    still(folder, "Reservation_unchoosed", CGSizeMake(18, 18),
          [](const CGContextRef& c, CGSize s) { radio(c, s, kGold, false); });
    still(folder, "xsign", CGSizeMake(6, 6),
          [](const CGContextRef& c, CGSize) { cross(c, CGRectMake(1, 1, 4, 4), kDark, 1); });
    still(folder, "reservation_more_arrow", CGSizeMake(12, 12), [](const CGContextRef& c, CGSize) {
        stroke(c, kGrey, 1.4);
        polyline(c, {CGPointMake(2.5, 4.5), CGPointMake(6, 8), CGPointMake(9.5, 4.5)});
        CGContextStrokePath(c);
    });
    // The empty lists: an order sheet, a shopping bag, a calendar.
    const CGSize page = CGSizeMake(124, 124);
    still(folder, "empty_icon_order", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        card(c, CGRectMake(38, 28, 48, 62), 5, UIColor::whiteColor(), rgb(245, 170, 175), 2);
        fill(c, rgb(245, 170, 175));
        for (int i = 0; i < 3; ++i) CGContextFillRect(c, CGRectMake(47, 42 + i * 13, 30 - i * 6, 4));
    });
    still(folder, "empty_icon_shopping", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        fillRoundedRect(c, CGRectMake(36, 46, 52, 44), 5, rgb(250, 214, 216));
        CGContextBeginPath(c);
        CGContextAddArc(c, 62, 46, 12, M_PI, 0, false);
        stroke(c, rgb(235, 120, 128), 3);
        CGContextStrokePath(c);
    });
    still(folder, "home_empty_icon_order", page, [](const CGContextRef& c, CGSize s) {
        plate(c, s);
        card(c, CGRectMake(34, 36, 56, 50), 5, UIColor::whiteColor(), rgb(245, 170, 175), 2);
        fill(c, rgb(245, 170, 175));
        CGContextFillRect(c, CGRectMake(34, 36, 56, 12));
        for (int i = 0; i < 6; ++i) CGContextFillRect(c, CGRectMake(40 + (i % 3) * 16, 56 + (i / 3) * 13, 10, 7));
    });
    // The entrance's header ground, notice strip and rule card (stretched
    // to the widths the screens give them).
    still(folder, "home_banner", CGSizeMake(375, 150),
          [](const CGContextRef& c, CGSize s) { softBanner(c, s, rgb(250, 236, 220), rgb(244, 214, 186)); });
    still(folder, "home_page_notice", CGSizeMake(345, 33), [orange](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(0, 0, s.width, s.height), 6, rgb(254, 244, 230));
        fill(c, orange);
        CGContextFillEllipseInRect(c, CGRectMake(10, 9.5, 14, 14));
        glyph(c, "!", CGRectMake(10, 9.5, 14, 14), 10, UIColor::whiteColor());
        glyph(c, "申购时间以页面公告为准", CGRectMake(30, 0, 160, s.height), 12, orange, false);
    });
    still(folder, "home_page_new_rule", CGSizeMake(345, 203), [](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(0, 0, s.width, s.height), 10, rgb(253, 248, 240));
        glyph(c, "申购规则", CGRectMake(0, 12, s.width, 24), 16, kGold);
        fill(c, rgb(234, 222, 200));
        for (int i = 0; i < 5; ++i) CGContextFillRect(c, CGRectMake(24, 52 + i * 28, s.width - 48 - (i % 2) * 60, 8));
    });
    still(folder, "xiaoxiu_homepage_notice", CGSizeMake(100, 62),
          [](const CGContextRef& c, CGSize s) { mascot(c, s, false, 0); });
    // The countdown panel after a session, the expired stamp, the share card.
    still(folder, "reservation_bg_end", CGSizeMake(345, 150),
          [](const CGContextRef& c, CGSize s) { softBanner(c, s, rgb(226, 226, 230), rgb(196, 196, 204)); });
    still(folder, "reservation_invalid_ic", CGSizeMake(179, 201), [](const CGContextRef& c, CGSize s) {
        const UIColor ink = rgb(170, 170, 178, 0.8);
        CGContextSaveGState(c);
        CGContextTranslateCTM(c, s.width / 2 + 20, s.height / 2);
        CGContextRotateCTM(c, -M_PI / 9);
        stroke(c, ink, 4);
        CGContextStrokeEllipseInRect(c, CGRectMake(-62, -62, 124, 124));
        stroke(c, ink, 1.5);
        CGContextStrokeEllipseInRect(c, CGRectMake(-54, -54, 108, 108));
        glyph(c, "已失效", CGRectMake(-60, -16, 120, 32), 26, ink);
        CGContextRestoreGState(c);
    });
    still(folder, "reservation_share_ic", CGSizeMake(126, 92), [](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(0, 0, s.width, s.height), 10, rgb(253, 240, 240));
        fillRoundedRect(c, CGRectMake(43, 16, 40, 40), 20, kBrand);
        stroke(c, UIColor::whiteColor(), 2.4);
        polyline(c, {CGPointMake(55, 42), CGPointMake(55, 34), CGPointMake(71, 34)});
        CGContextStrokePath(c);
        polyline(c, {CGPointMake(66, 29), CGPointMake(71, 34), CGPointMake(66, 39)});
        CGContextStrokePath(c);
        glyph(c, "分享给好友", CGRectMake(0, 62, s.width, 20), 12, kBrand, false);
    });
    // A card picture that failed, and the shimmer while it loads (a GIF).
    still(folder, "reservation_pic_fail", CGSizeMake(345, 150), [](const CGContextRef& c, CGSize s) {
        fill(c, rgb(242, 242, 244));
        CGContextFillRect(c, CGRectMake(0, 0, s.width, s.height));
        const CGFloat u = 6, x = s.width / 2 - 5 * u, y = s.height / 2 - 5 * u;
        strokeRoundedRect(c, CGRectMake(x + u, y + 2 * u, 8 * u, 6 * u), 3, rgb(204, 204, 204), 2);
        polyline(c, {CGPointMake(x + 1.8 * u, y + 7.2 * u), CGPointMake(x + 4 * u, y + 4.6 * u),
                     CGPointMake(x + 5.4 * u, y + 6 * u), CGPointMake(x + 6.4 * u, y + 5 * u),
                     CGPointMake(x + 8.2 * u, y + 7.2 * u)});
        fill(c, rgb(204, 204, 204));
        CGContextFillPath(c);
        glyph(c, "图片加载失败", CGRectMake(0, y + 8.6 * u, s.width, 20), 12, kGrey, false);
    });
    animated(folder, "reservation_pic_loading", CGSizeMake(345, 150), 4, 20,
             [](const CGContextRef& c, CGSize s, int i) {
                 fill(c, rgb(242, 242, 244));
                 CGContextFillRect(c, CGRectMake(0, 0, s.width, s.height));
                 busyDots(c, CGPointMake(s.width / 2, s.height / 2), 16, i * 2, rgb(204, 204, 204), rgb(228, 228, 230));
             });
}

// The home feed's section pictures and its rule mark ("QVHome.bundle", whose
// pictures the app bundle carries at its top as well).
void drawHomeScreens(const fs::path& folder) {
    fs::create_directories(folder);
    still(folder, "home_page_new_bnner", CGSizeMake(375, 280), [](const CGContextRef& c, CGSize s) {
        softBanner(c, s, rgb(236, 62, 52), rgb(196, 14, 26));
        glyph(c, "新品申购", CGRectMake(0, s.height * 0.3, s.width, 40), 30, UIColor::whiteColor());
    });
    still(folder, "home_page_new_module_04", CGSizeMake(375, 200), [](const CGContextRef& c, CGSize s) {
        softBanner(c, s, rgb(250, 236, 214), rgb(232, 204, 160));
        glyph(c, "更多精彩 敬请期待", CGRectMake(0, s.height * 0.4, s.width, 30), 18, rgb(160, 118, 52));
    });
    still(folder, "question_ic", CGSizeMake(12, 12), [](const CGContextRef& c, CGSize s) {
        stroke(c, kGrey, 1);
        CGContextStrokeEllipseInRect(c, CGRectMake(0.5, 0.5, s.width - 1, s.height - 1));
        glyph(c, "?", CGRectMake(0, 0, s.width, s.height), 9, kGrey);
    });
}

// The web view kit's own page controller's bar items, 24 points, dark on its
// light bar ("JQWebViewKit.bundle", beside the kit's page scripts).
void drawWebKitItems(const fs::path& folder) {
    fs::create_directories(folder);
    still(folder, "webView_back", CGSizeMake(24, 24),
          [](const CGContextRef& c, CGSize) { chevron(c, CGRectMake(7, 4, 8, 16), kDark, 2, true); });
    still(folder, "webView_close", CGSizeMake(24, 24),
          [](const CGContextRef& c, CGSize) { cross(c, CGRectMake(6, 6, 12, 12), kDark, 2); });
}

// The game tab's guide over the tab bar: its bubble and the bobbing arrow
// (QVTabBarImages, the top of the app bundle).
void drawGameGuide(const fs::path& folder) {
    still(folder, "tab_game_text_ic", CGSizeMake(112.5, 46), [](const CGContextRef& c, CGSize s) {
        fillRoundedRect(c, CGRectMake(0, 0, s.width, s.height), s.height / 2, kBrand);
        glyph(c, "玩游戏 赚小岫运", CGRectMake(0, 0, s.width, s.height), 13, UIColor::whiteColor());
    });
    animated(folder, "tab_game_arrorw_gif_ic", CGSizeMake(15, 20), 4, 15, [](const CGContextRef& c, CGSize s, int i) {
        const CGFloat y = (i < 2 ? i : 4 - i) * 2;
        dropDown(c, CGRectMake(1.5, 8 + y, s.width - 3, 8), kBrand);
        fill(c, kBrand);
        CGContextFillRect(c, CGRectMake(5.5, y, 4, 9));
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Resources folder>\n", argv[0]);
        return 2;
    }
    const fs::path resources = argv[1];
    drawCashierBundle(resources / "qvpaySdk.bundle");
    drawOrderBundle(resources / "QVOrder.bundle");
    drawBaseUIBundle(resources / "JQUI.bundle");
    drawMascotBundle(resources / "QVLogin.bundle", "xiaoxiu_login");
    drawMascotBundle(resources / "QVAuth.bundle", "xiaoxiu_auth");
    drawReservationImages(resources / "QVReservationImages");
    drawTabBarImages(resources / "QVTabBarImages");
    drawBaseUIScreens(resources / "JQUI.bundle", resources / "JQUIImages");
    drawIdentityScreens(resources / "QVAuth.bundle", resources / "QVAuthImages");
    drawShopScreens(resources / "QVShop.bundle");
    drawReservationScreens(resources / "QVReservationImages");
    drawHomeScreens(resources / "QVHome.bundle");
    drawGameGuide(resources / "QVTabBarImages");
    drawWebKitItems(resources / "JQWebViewKit.bundle");
    return failures == 0 ? 0 : 1;
}
