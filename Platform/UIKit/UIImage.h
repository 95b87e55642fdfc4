// Images as the app's code finds them: by name in a bundle, with the
// @2x/@3x variants the platform prefers for the screen's scale; decoded
// from files and bytes (PNG, JPEG, GIF, WebP), drawn into contexts, encoded
// back to PNG and JPEG.
//
// An image is its pixels (a CGImage), the scale that turns pixels into
// points and the orientation that shows them upright. A GIF or animated
// WebP read as one image gives its first frame; the frames of an animation
// come from CGImageSource and are joined with animatedImageWithImages, or are
// decoded as they are shown (animatedImageWithFrames).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Graphics/CGContext.h"
#include "Graphics/CGGeometry.h"
#include "Graphics/CGImage.h"
#include "Runtime/Runtime.h"

// How a resizable image fills the part between its caps.
enum UIImageResizingMode {
    UIImageResizingModeTile,     // repeated at its own size
    UIImageResizingModeStretch,  // scaled to fit
};

class KVAnimatedFrames;

class UIImage : public NSObject {
    OBJC_CLASS(UIImage, NSObject)
public:
    // The image file of that name in the bundle (the main bundle when
    // nullptr): "<name>@<scale>x.png" for the preferred scale first, then the
    // other scales, then "<name>.png", "<name>.jpg" and the name as given.
    // nullptr when none exists or it cannot be decoded.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name,
                                               const std::shared_ptr<NSBundle>& bundle = nullptr);
    // The scale comes from an "@2x"/"@3x" suffix of the file name (else 1).
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // nullptr when the bytes are not an image this platform decodes.
    static std::shared_ptr<UIImage> imageWithData(const NSData& data, double scale = 1);
    static std::shared_ptr<UIImage> imageWithCGImage(CGImageRef image, double scale = 1,
                                                     UIImageOrientation orientation = UIImageOrientationUp);
    // An image that shows `images` in turn over `duration` seconds; its own
    // pixels, scale and size are those of the first. nullptr without images.
    static std::shared_ptr<UIImage> animatedImageWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                            double duration);
    // An animation whose frames are decoded one at a time as they are asked
    // for (KVAnimatedFrames holds a few at once); its own pixels are the
    // first frame's. images() stays empty: ask kvFrameCount and
    // kvFrameAtIndex. nullptr without frames or when the first does not decode.
    static std::shared_ptr<UIImage> animatedImageWithFrames(const std::shared_ptr<KVAnimatedFrames>& frames,
                                                            double scale = 1);

    // The scale asset lookups prefer (the main screen's; 3 by default). It is
    // also the scale of image contexts made with scale 0.
    static void setPreferredScale(double scale);
    static double preferredScale();

    // The file the image was read from ("" for other images).
    const std::string& path() const { return path_; }
    double scale() const { return scale_; }
    // In points: pixels divided by the scale, turned by the orientation.
    CGSize size() const;
    // The stored bitmap's size.
    int pixelWidth() const { return static_cast<int>(CGImageGetWidth(image_)); }
    int pixelHeight() const { return static_cast<int>(CGImageGetHeight(image_)); }
    CGImageRef CGImage() const { return image_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    // The frames of an animated image; empty for a still one.
    const std::vector<std::shared_ptr<UIImage>>& images() const { return images_; }
    double duration() const { return duration_; }
    // Either kind of animation: its frames (1 for a still image) and frame
    // `index` (nullptr past the end); the lazily decoded frames, if any.
    bool kvIsAnimated() const { return !images_.empty() || frames_; }
    size_t kvFrameCount() const;
    std::shared_ptr<UIImage> kvFrameAtIndex(size_t index) const;
    const std::shared_ptr<KVAnimatedFrames>& kvDecodedFrames() const { return frames_; }

    // Draw into the current context (nothing without one), upright; a
    // resizable image fills the rectangle by its caps.
    void drawAtPoint(CGPoint point) const;
    void drawInRect(CGRect rect) const;
    void drawInRectBlendModeAlpha(CGRect rect, CGBlendMode blendMode, CGFloat alpha) const;

    // New images at this image's scale, upright (orientation Up).
    // Stretched to `size` points (at least one pixel each way).
    std::shared_ptr<UIImage> resizedImage(CGSize size) const;
    // The part inside `rect` (points of the upright picture, cut to it);
    // nullptr when nothing is left.
    std::shared_ptr<UIImage> croppedImage(CGRect rect) const;
    // Turned by `angle` radians, clockwise on screen, on a canvas grown to
    // hold it (transparent where the picture does not reach).
    std::shared_ptr<UIImage> rotatedImage(CGFloat angle) const;
    // The pixels turned upright; this image itself when already Up.
    std::shared_ptr<UIImage> uprightImage() const;

    // Resizable images: drawn into a rectangle of another size, the caps
    // (points of the upright picture, from each edge) keep their size and
    // only the parts between them fill the rest, tiled or stretched. The
    // corners are never scaled; the edges grow along one axis. Drawn
    // smaller than its caps, the caps shrink in proportion. An axis whose
    // caps leave nothing between them is stretched whole.
    // A copy with these caps, tiling the middle (the platform's default).
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets capInsets) const;
    std::shared_ptr<UIImage> resizableImageWithCapInsetsResizingMode(UIEdgeInsets capInsets,
                                                                     UIImageResizingMode resizingMode) const;
    // A copy that stretches the one point after the left cap and the one
    // after the top cap; a cap of 0 stretches that axis whole. Caps are
    // clamped to the picture.
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const;
    // Zero insets and Tile for an image that was not made resizable.
    UIEdgeInsets capInsets() const { return capInsets_; }
    UIImageResizingMode resizingMode() const { return resizingMode_; }
    // The caps given to stretchableImageWithLeftCapWidth (0 otherwise).
    long leftCapWidth() const { return leftCapWidth_; }
    long topCapHeight() const { return topCapHeight_; }
    // True for the copies the three methods above make.
    bool kvIsResizable() const { return resizable_; }

    UIImage(CGImageRef image, double scale, UIImageOrientation orientation = UIImageOrientationUp,
            std::string path = {})
        : path_(std::move(path)), scale_(scale > 0 ? scale : 1), image_(std::move(image)), orientation_(orientation) {}

protected:
    // Makes this image resizable (what the copies above are given).
    void kvSetResizing(UIEdgeInsets capInsets, UIImageResizingMode mode, long leftCapWidth = 0, long topCapHeight = 0);

private:
    std::shared_ptr<UIImage> resizableCopy() const;
    std::string path_;
    double scale_ = 1;
    CGImageRef image_;
    UIImageOrientation orientation_ = UIImageOrientationUp;
    std::vector<std::shared_ptr<UIImage>> images_;
    std::shared_ptr<KVAnimatedFrames> frames_;
    double duration_ = 0;
    bool resizable_ = false;
    UIEdgeInsets capInsets_{};
    UIImageResizingMode resizingMode_ = UIImageResizingModeTile;
    long leftCapWidth_ = 0;
    long topCapHeight_ = 0;
};

// The upright picture as PNG / as JPEG at quality 0...1; nullopt without
// an image.
std::optional<NSData> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);
std::optional<NSData> UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, double compressionQuality);

// A snapshot of the image context begun last (its scale kept); nullptr when
// the current context is not an image context.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
