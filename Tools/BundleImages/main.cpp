// kv-draw-bundle-images: draws the pictures of the cashier's resource bundle
// ("qvpaySdk.bundle"), of the order screens' bundle ("QVOrder.bundle"), the
// base UI's bundle ("JQUI.bundle": the navigation bars' back arrows, the
// image views' watermarks, the image browsers' delete button and dots, the
// camera screens' buttons, the video cut strip's handle, the media browser's
// play button), the
// mascot of the login and real-name forms ("QVLogin.bundle", "QVAuth.bundle"), the
// reservation detail's headers and the tab bar's icons (QVReservationImages,
// QVTabBarImages: copied to the top of the app bundle, where the screens look
// them up by name) with the platform's drawing layer, and writes them under the folder it is
// given (the tree's Resources/): PNGs at @2x and @3x for the still pictures,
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
        roundedRect(c, CGRectMake(0, 0, s.width, s.height), s.width * 0.22);
        fill(c, colour);
        CGContextFillPath(c);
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
        roundedRect(c, CGRectMake(27, 45, 61, 48), 4);
        fill(c, rgb(250, 214, 216));
        CGContextFillPath(c);
        polyline(c, {CGPointMake(27, 45), CGPointMake(15, 33), CGPointMake(46, 33), CGPointMake(57, 45)});
        fill(c, rgb(245, 170, 175));
        CGContextFillPath(c);
        polyline(c, {CGPointMake(88, 45), CGPointMake(100, 33), CGPointMake(69, 33), CGPointMake(57, 45)});
        CGContextFillPath(c);
        roundedRect(c, CGRectMake(47, 58, 21, 6), 3);
        fill(c, UIColor::whiteColor());
        CGContextFillPath(c);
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
        roundedRect(c, CGRectMake(3, 8, 22, 13), 6.5);
        fill(c, colour);
        CGContextFillPath(c);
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
    return failures == 0 ? 0 : 1;
}
