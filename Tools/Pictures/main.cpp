// kv-make-pictures: draws the pictures the local server's CDN host serves
// under "/img/<name>" (banners, cards, products, pool banners, reservation
// pictures, the tail logo and the animated doodle and float icon) with the
// platform's drawing layer, and writes them into the folder it is given:
// JPEG and PNG through the drawing layer's encoders, WebP through libwebp,
// the animations as looping GIFs through giflib.
//
//   kv-make-pictures <folder>
//
// The build runs it into its own folder; nothing it writes is kept in the
// tree. Every picture carries its own name, so a screen shows which one it
// loaded.
#include <webp/encode.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/CGGradient.h"
#include "Graphics/ImageIO.h"
#include "Graphics/NSAttributes.h"
#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIFont.h"
#include "Pictures/KVLoopingGIF.h"

namespace {

namespace fs = std::filesystem;

// report adds to this count and main reads it at the end: above zero, the exit status is 1 and
// catalogue.stamp is not written.
int failures = 0;

// A failed write is printed and counted but does not stop the run, so the pictures after it are
// still tried.
void report(bool ok, const fs::path& path) {
    if (ok) return;
    std::fprintf(stderr, "kv-make-pictures: could not write %s\n", path.c_str());
    ++failures;
}

bool writeBytes(const fs::path& path, const uint8_t* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// fmod brings a hue past 1 back into range: the sixth card passes 0.55 + 0.17 * 5 = 1.40, which
// becomes 0.40. Callers can add offsets without wrapping them, but the sum must not be negative,
// since fmod keeps the sign.
UIColor hue(double h, double s, double b, double a = 1) { return UIColor::colorWithHue(std::fmod(h, 1.0), s, b, a); }

void fillColour(const CGContextRef& c, const UIColor& colour) { CGContextSetFillColorWithColor(c, colour.CGColor()); }

// Text centred on `centre`.
void label(const CGContextRef& c, const std::string& text, CGPoint centre, CGFloat size, const UIColor& colour,
           bool bold = true) {
    NSAttributes attributes;
    attributes.font = bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    attributes.foregroundColor = colour;
    const CGSize measured = NSStringSizeWithAttributes(text, attributes);
    // NSStringDrawAtPoint takes no context and draws into the current one, so c is made current
    // for this call and the pop gives back the one before it.
    UIGraphicsPushContext(c);
    NSStringDrawAtPoint(text, CGPointMake(centre.x - measured.width / 2, centre.y - measured.height / 2), attributes);
    UIGraphicsPopContext();
}

// The two flags carry the end colours on past start and end, so the clip is what keeps the paint
// inside rect. A clip can only be narrowed, hence the save and restore. Where the caller has a
// clip of its own, as product does, the two intersect.
void linearGradient(const CGContextRef& c, CGRect rect, const UIColor& from, const UIColor& to, CGPoint start,
                    CGPoint end) {
    CGContextSaveGState(c);
    CGContextClipToRect(c, rect);
    CGContextDrawLinearGradient(c, CGGradientCreateWithColors({from.CGColor(), to.CGColor()}), start, end,
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    CGContextRestoreGState(c);
}

// Leaves the outline as the context's current path without painting it; the caller follows with a
// fill or a clip, which uses the path up. A corner is one quadratic curve with the square corner
// as its control point. The radius must not exceed half the shorter side, or the straight edges
// would run backwards.
void roundedRect(const CGContextRef& c, CGRect r, CGFloat radius) {
    const CGFloat x0 = CGRectGetMinX(r), x1 = CGRectGetMaxX(r), y0 = CGRectGetMinY(r), y1 = CGRectGetMaxY(r);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x0 + radius, y0);
    CGContextAddLineToPoint(c, x1 - radius, y0);
    CGContextAddQuadCurveToPoint(c, x1, y0, x1, y0 + radius);
    CGContextAddLineToPoint(c, x1, y1 - radius);
    CGContextAddQuadCurveToPoint(c, x1, y1, x1 - radius, y1);
    CGContextAddLineToPoint(c, x0 + radius, y1);
    CGContextAddQuadCurveToPoint(c, x0, y1, x0, y1 - radius);
    CGContextAddLineToPoint(c, x0, y0 + radius);
    CGContextAddQuadCurveToPoint(c, x0, y0, x0 + radius, y0);
    CGContextClosePath(c);
}

// ------------------------------------------------------------ the drawings

// A wide scene: a diagonal two-hue gradient, soft discs, a framed panel with
// the picture's name and its size under it.
void scene(const CGContextRef& c, CGSize s, double h, const std::string& name, const std::string& caption) {
    const CGRect all = CGRectMake(0, 0, s.width, s.height);
    linearGradient(c, all, hue(h, 0.55, 0.95), hue(h + 0.12, 0.75, 0.55), CGPointMake(0, 0),
                   CGPointMake(s.width, s.height));
    // The discs grow and become less transparent from left to right, alternating between low and
    // high. On a 467-high banner the radius goes from 0.18 * 467 = 84 to 0.54 * 467 = 252, and
    // alpha from 0.08 to 0.20.
    for (int i = 0; i < 5; ++i) {
        const CGFloat r = s.height * (0.18 + 0.09 * i);
        const CGFloat x = s.width * (0.12 + 0.2 * i), y = s.height * (i % 2 ? 0.25 : 0.8);
        fillColour(c, UIColor::colorWithWhite(1, 0.08 + 0.03 * i));
        CGContextFillEllipseInRect(c, CGRectMake(x - r, y - r, 2 * r, 2 * r));
    }
    // A ribbon of stripes across the lower corner.
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, s.height * 0.03);
    for (int i = 0; i < 6; ++i) {
        CGContextSetStrokeColorWithColor(c, hue(h + 0.5, 0.6, 1, 0.35).CGColor());
        // A stripe rises half the height over an equal width, so it leans at 45 degrees. Starts
        // 0.07 heights apart put the centre lines about 0.05 apart, which clears the 0.03 line
        // width.
        const CGFloat x = s.width * 0.62 + i * s.height * 0.07;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, x, s.height);
        CGContextAddLineToPoint(c, x + s.height * 0.5, s.height * 0.5);
        CGContextStrokePath(c);
    }
    CGContextRestoreGState(c);
    const CGRect panel = CGRectMake(s.width * 0.22, s.height * 0.3, s.width * 0.56, s.height * 0.4);
    fillColour(c, UIColor::colorWithWhite(0, 0.18));
    // The shadow is the panel's outline moved by 4 and 6 and has to be painted first, so that the
    // panel covers most of it. Filling uses up the path, so it is built again for the panel.
    roundedRect(c, CGRectOffset(panel, 4, 6), s.height * 0.06);
    CGContextFillPath(c);
    fillColour(c, UIColor::colorWithWhite(1, 0.92));
    roundedRect(c, panel, s.height * 0.06);
    CGContextFillPath(c);
    label(c, name, CGPointMake(CGRectGetMidX(panel), CGRectGetMidY(panel) - panel.size.height * 0.12),
          panel.size.height * 0.3, hue(h + 0.12, 0.8, 0.45));
    label(c, caption, CGPointMake(CGRectGetMidX(panel), CGRectGetMidY(panel) + panel.size.height * 0.25),
          panel.size.height * 0.13, UIColor::colorWithWhite(0.35, 1), false);
}

// A product on a soft backdrop: a bottle with cap and label band, its
// shadow, and the name under it.
void product(const CGContextRef& c, CGSize s, double h, int number, const std::string& name) {
    // The gradient's end circle does not reach the lower corners: at 400 x 400 the centre is (200,
    // 160) and the radius 300, while those corners lie 312 away. Drawing after the end location
    // fills them with the outer colour; without it they would stay clear, as main draws products
    // on a bitmap that is not opaque.
    CGContextDrawRadialGradient(c, CGGradientCreateWithColors({hue(h, 0.08, 1).CGColor(), hue(h, 0.22, 0.9).CGColor()}),
                                CGPointMake(s.width / 2, s.height * 0.4), 0, CGPointMake(s.width / 2, s.height * 0.4),
                                s.width * 0.75, kCGGradientDrawsAfterEndLocation);
    const CGFloat w = s.width * 0.3, top = s.height * 0.2, bottom = s.height * 0.76;
    fillColour(c, UIColor::colorWithWhite(0, 0.15));
    CGContextFillEllipseInRect(c, CGRectMake(s.width / 2 - w * 0.7, bottom - s.height * 0.025, w * 1.4, s.height * 0.05));
    const CGRect body = CGRectMake(s.width / 2 - w / 2, top + s.height * 0.12, w, bottom - top - s.height * 0.12);
    CGContextSaveGState(c);
    // The outline becomes a clip, so the gradient takes the body's rounded corners. The clip has
    // to be undone before the neck and cap are drawn, because they reach above the body and would
    // be cut off.
    roundedRect(c, body, w * 0.2);
    CGContextClip(c);
    linearGradient(c, body, hue(h, 0.7, 0.95), hue(h, 0.85, 0.6), CGPointMake(body.origin.x, 0),
                   CGPointMake(CGRectGetMaxX(body), 0));
    fillColour(c, UIColor::colorWithWhite(1, 0.9));
    CGContextFillRect(c, CGRectMake(body.origin.x, body.origin.y + body.size.height * 0.35, w, body.size.height * 0.3));
    CGContextRestoreGState(c);
    label(c, std::to_string(number),
          CGPointMake(CGRectGetMidX(body), body.origin.y + body.size.height * 0.5), body.size.height * 0.22,
          hue(h, 0.85, 0.5));
    // On a 400-high picture the body starts at 128, the neck runs from 96 to 132 and the cap from
    // 80 to 104. The overlaps of 4 and 8 leave no gaps, and painting in this order puts the cap in
    // front.
    const CGRect neck = CGRectMake(s.width / 2 - w * 0.22, top + s.height * 0.04, w * 0.44, s.height * 0.09);
    fillColour(c, hue(h, 0.6, 0.8));
    CGContextFillRect(c, neck);
    fillColour(c, UIColor::colorWithWhite(0.2, 1));
    roundedRect(c, CGRectMake(s.width / 2 - w * 0.28, top, w * 0.56, s.height * 0.06), 4);
    CGContextFillPath(c);
    label(c, name, CGPointMake(s.width / 2, s.height * 0.88), s.height * 0.07, UIColor::colorWithWhite(0.2, 1));
}

// The float icon: a red disc with a ring that turns by `turn` (0...1) and
// a gift box in the middle, on a clear background.
void floatIcon(const CGContextRef& c, CGSize s, double turn) {
    const CGPoint centre = CGPointMake(s.width / 2, s.height / 2);
    const CGFloat r = s.width * 0.42;
    fillColour(c, UIColor::colorWithRed(0.81, 0.18, 0.15, 1));
    CGContextFillEllipseInRect(c, CGRectMake(centre.x - r, centre.y - r, 2 * r, 2 * r));
    CGContextSetStrokeColorWithColor(c, UIColor::colorWithRed(1, 0.85, 0.3, 1).CGColor());
    CGContextSetLineWidth(c, s.width * 0.05);
    CGContextSetLineCap(c, kCGLineCapRound);
    const double start = turn * 2 * M_PI;
    for (int arc = 0; arc < 3; ++arc) {
        CGContextBeginPath(c);
        // An arc covers 1.2 of the 2.09 radians between two starts, and the gaps make the turning
        // visible. The three arcs are alike, so the ring looks the same after a third of a turn:
        // with main's twelve frames, frame 4 looks like frame 0.
        const double a = start + arc * 2 * M_PI / 3;
        CGContextAddArc(c, centre.x, centre.y, r * 0.86, a, a + 1.2, false);
        CGContextStrokePath(c);
    }
    const CGFloat b = s.width * 0.3;
    fillColour(c, UIColor::whiteColor());
    CGContextFillRect(c, CGRectMake(centre.x - b / 2, centre.y - b * 0.3, b, b * 0.75));
    fillColour(c, UIColor::colorWithRed(1, 0.85, 0.3, 1));
    CGContextFillRect(c, CGRectMake(centre.x - b * 0.08, centre.y - b * 0.3, b * 0.16, b * 0.75));
    label(c, "float-icon", CGPointMake(centre.x, centre.y + r * 0.62), s.width * 0.09, UIColor::whiteColor());
}

// The doodle: a sky strip with the word and a ball bouncing along it.
void doodle(const CGContextRef& c, CGSize s, int frame, int frames) {
    linearGradient(c, CGRectMake(0, 0, s.width, s.height), UIColor::colorWithRed(0.55, 0.8, 1, 1),
                   UIColor::colorWithRed(1, 0.9, 0.75, 1), CGPointMake(0, 0), CGPointMake(0, s.height));
    label(c, "doodle", CGPointMake(s.width * 0.4, s.height / 2), s.height * 0.42,
          UIColor::colorWithRed(0.81, 0.18, 0.15, 1));
    // t stays below 1, as frame stops at frames - 1. The absolute sine over 3 pi makes three
    // bounces: on the 240 x 60 strip, frame 0 puts the ball at (19.2, 46.8) and frame 8 of 16, t =
    // 0.5, at (120, 13.8), the top of the middle bounce.
    const double t = static_cast<double>(frame) / frames;
    const CGFloat x = s.width * (0.08 + 0.84 * t);
    const CGFloat y = s.height * (0.78 - 0.55 * std::fabs(std::sin(t * 3 * M_PI)));
    fillColour(c, UIColor::colorWithRed(1, 0.75, 0.1, 1));
    CGContextFillEllipseInRect(c, CGRectMake(x - 7, y - 7, 14, 14));
}

// The tail logo: a word mark with a rule on each side, on a clear background.
void tailLogo(const CGContextRef& c, CGSize s) {
    const UIColor grey = UIColor::colorWithWhite(0.6, 1);
    fillColour(c, grey);
    CGContextFillRect(c, CGRectMake(s.width * 0.08, s.height / 2 - 1, s.width * 0.22, 2));
    CGContextFillRect(c, CGRectMake(s.width * 0.7, s.height / 2 - 1, s.width * 0.22, 2));
    label(c, "KORVANE", CGPointMake(s.width / 2, s.height * 0.42), s.height * 0.28, grey);
    label(c, "tail-logo", CGPointMake(s.width / 2, s.height * 0.72), s.height * 0.12, grey, false);
}

// ------------------------------------------------------------ writing

CGImageRef draw(CGSize s, bool opaque, const std::function<void(const CGContextRef&)>& paint) {
    // The size is cut to whole pixels. paint runs once, before the image is taken and before draw
    // returns, so callers can let it capture their locals by reference.
    auto c = CGBitmapContextCreate(static_cast<size_t>(s.width), static_cast<size_t>(s.height), opaque);
    paint(c);
    return CGBitmapContextCreateImage(c);
}

// JPEG has no alpha, which suits the scenes, as they are drawn on opaque bitmaps. When the encoder
// gives no data, the && stops before data is used and report gets false.
void writeJPEG(const fs::path& path, const CGImageRef& image) {
    const auto data = KVImageEncodeJPEG(*image, 0.88);
    report(data && writeBytes(path, data->data(), data->size()), path);
}

void writePNG(const fs::path& path, const CGImageRef& image) {
    const auto data = KVImageEncodePNG(*image);
    report(data && writeBytes(path, data->data(), data->size()), path);
}

void writeWebP(const fs::path& path, const CGImageRef& image) {
    const auto rgba = image->rgbaData();
    uint8_t* out = nullptr;
    const int w = static_cast<int>(image->width()), h = static_cast<int>(image->height());
    // The stride is w * 4 bytes, as the rows follow one another without padding. libwebp allocates
    // the output and returns 0 on failure; its memory has to go back through WebPFree.
    const size_t size = WebPEncodeRGBA(rgba.data(), w, h, w * 4, 80, &out);
    report(size > 0 && writeBytes(path, out, size), path);
    WebPFree(out);
}

// A looping GIF of the frames, `delay` hundredths of a second each. The
// palette is a fixed 6 x 7 x 6 colour cube, so a pixel's index is computed,
// not searched; index 0 is transparent.
void writeGIF(const fs::path& path, const std::vector<CGImageRef>& frames, int delay) {
    // The cube fills entries 1 to 252: the last is 1 + (5 * 7 + 6) * 6 + 5 = 252. Entries 253 to
    // 255 stay black and are not used by the index function. Entry 0 is kept out of the cube
    // because KVWriteLoopingGIF names it as the transparent one in each frame's control block.
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                colours[static_cast<size_t>(1 + (r * 7 + g) * 6 + b)] = {static_cast<GifByteType>(r * 51),
                                                                         static_cast<GifByteType>(g * 255 / 6),
                                                                         static_cast<GifByteType>(b * 51)};
    report(KVWriteLoopingGIF(path, frames, delay, colours,
                             [](const uint8_t* p) -> GifByteType {
                                 // A GIF pixel is either clear or solid, so soft edges are split
                                 // at half alpha: 127 vanishes, 128 becomes solid.
                                 if (p[3] < 128) return 0;
                                 // Adding 127 before the division rounds to the nearest level. A
                                 // pixel of 200, 200, 50 gives r = 1127 / 255 = 4, g = 1327 / 255
                                 // = 5, b = 377 / 255 = 1 and the index 1 + (4 * 7 + 5) * 6 + 1 =
                                 // 200, whose colour is 204, 212, 51. The formula must stay the
                                 // same as in the palette loops.
                                 const int r = (p[0] * 5 + 127) / 255, g = (p[1] * 6 + 127) / 255,
                                           b = (p[2] * 5 + 127) / 255;
                                 return static_cast<GifByteType>(1 + (r * 7 + g) * 6 + b);
                             }),
           path);
}

std::string sizeCaption(CGSize s) {
    return std::to_string(static_cast<int>(s.width)) + " × " + std::to_string(static_cast<int>(s.height));
}

// A family of wide scenes "<stem>-1" ... "<stem>-<count>", each in every
// format listed ("jpg", "webp").
void scenes(const fs::path& folder, const std::string& stem, int count, CGSize s, double firstHue,
            const std::vector<std::string>& formats) {
    for (int i = 1; i <= count; ++i) {
        const std::string name = stem + "-" + std::to_string(i);
        const double h = firstHue + 0.17 * (i - 1);
        const auto image = draw(s, true, [&](const CGContextRef& c) { scene(c, s, h, name, sizeCaption(s)); });
        for (const auto& format : formats) {
            const fs::path path = folder / (name + "." + format);
            // A format other than "jpg" is encoded as WebP under the extension given, so a further
            // format needs its own branch.
            if (format == "jpg") writeJPEG(path, image);
            else writeWebP(path, image);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "kv-make-pictures: cannot make %s\n", folder.c_str());
        return 1;
    }

    scenes(folder, "banner", 4, CGSizeMake(750, 467), 0.0, {"jpg", "webp"});
    scenes(folder, "card", 6, CGSizeMake(690, 460), 0.55, {"jpg"});
    scenes(folder, "pool-banner", 3, CGSizeMake(750, 300), 0.3, {"jpg"});
    // The reservation session notices: the strip under the entrance header (345:33).
    scenes(folder, "session-notice", 3, CGSizeMake(690, 66), 0.3, {"jpg"});
    scenes(folder, "reservation", 4, CGSizeMake(690, 388), 0.08, {"jpg"});

    for (int i = 1; i <= 12; ++i) {
        const std::string name = "product-" + std::to_string(i);
        const CGSize s = CGSizeMake(400, 400);
        // The divisor is a double, as whole-number division would make all twelve hues 0. They end
        // at 11/12, because 1 would be the first hue again.
        const auto image = draw(s, false, [&](const CGContextRef& c) { product(c, s, (i - 1) / 12.0, i, name); });
        writePNG(folder / (name + ".png"), image);
        writeWebP(folder / (name + ".webp"), image);
    }

    const CGSize icon = CGSizeMake(150, 150);
    std::vector<CGImageRef> frames;
    // i stops at 11 because a frame at a full turn would repeat frame 0 and make the ring pause.
    // At 8 hundredths a frame, one turn takes 0.96 seconds.
    for (int i = 0; i < 12; ++i)
        frames.push_back(draw(icon, false, [&](const CGContextRef& c) { floatIcon(c, icon, i / 12.0); }));
    writeGIF(folder / "float-icon.gif", frames, 8);
    // The still icon is the animation's first frame, so it has to be written before frames is
    // cleared for the doodle.
    writePNG(folder / "float-icon.png", frames.front());

    const CGSize strip = CGSizeMake(240, 60);
    frames.clear();
    for (int i = 0; i < 16; ++i)
        frames.push_back(draw(strip, true, [&](const CGContextRef& c) { doodle(c, strip, i, 16); }));
    writeGIF(folder / "doodle.gif", frames, 8);

    const CGSize logo = CGSizeMake(750, 160);
    writePNG(folder / "tail-logo.png", draw(logo, false, [&](const CGContextRef& c) { tailLogo(c, logo); }));

    if (failures) return 1;
    // The build's mark that the catalogue is complete.
    std::ofstream(folder / "catalogue.stamp") << "complete\n";
    return 0;
}
