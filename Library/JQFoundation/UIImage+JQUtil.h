// Image helpers of the foundation library: resizing, cropping, rotation and
// composition, QR code images and QR reading, and a JPEG re-encoding under a
// byte limit. Each returns a new image and leaves its receiver alone; a
// missing receiver (nullptr) gives a missing result, as a message to nil
// does.
//
// Sizes are in points unless a function says pixels. "Device scale" is the
// main screen's scale; a canvas at scale 1 makes one pixel a point. A canvas
// without pixels (a zero size) gives no image.
#pragma once

#include <qrencode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/CGContext.h"
#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIImage.h"

// ------------------------------------------------------------------ class methods

// +[UIImage scaleToSize:size:]: the image stretched to `size` at scale 1.
std::shared_ptr<UIImage> UIImage_scaleToSize(const std::shared_ptr<UIImage>& image, CGSize size);

// +[UIImage qrImageForString:imageSize:withColor:]: a QR symbol of the
// string's UTF-8 bytes (smallest version that fits, error correction H,
// 8-bit mode, case-sensitive) filling an imageSize x imageSize pixel image
// at scale 1 edge to edge: no quiet zone, light modules transparent, dark
// modules in the colour (opaque; black without one). nullptr for an empty
// string, a size under one pixel or over the largest bitmap side, or text
// the encoder refuses (too long).
std::shared_ptr<UIImage> UIImage_qrImageForString(const std::string& string, CGFloat imageSize,
                                                  const std::optional<UIColor>& color);

// +[UIImage drawQRCode:context:size:withPointType:withPositionType:withColor:]:
// draws the symbol's dark modules over size x size points of the context as
// one filled path, in the colour at full opacity (black without one). Each
// module is size / width points wide. Position type 0 or 1 with point type 0
// draws squares; position type 0 with point type 1 draws circles; position
// type 1 with point type 1 draws circles except squares in the three finder
// corners. Other combinations draw nothing.
void UIImage_drawQRCode(const QRcode* code, const CGContextRef& context, CGFloat size, int pointType,
                        int positionType, const std::optional<UIColor>& color);

// +[UIImage dataWithScreenshotInPNGFormat]: the application's windows,
// back to front, drawn into a canvas of the main screen's size (width and
// height exchanged in landscape) at device scale: an image, despite the
// name. nullptr when the screen has no pixels.
std::shared_ptr<UIImage> UIImage_dataWithScreenshotInPNGFormat();

// ------------------------------------------------------------------ resizing and composition

// -thumbnailWithSize: stretched to `size`, opaque canvas at device scale
// (transparent parts turn black).
std::shared_ptr<UIImage> thumbnailWithSize(const std::shared_ptr<UIImage>& image, CGSize size);
// -resizeImageWithSize: stretched to `size`, at device scale, alpha kept.
std::shared_ptr<UIImage> resizeImageWithSize(const std::shared_ptr<UIImage>& image, CGSize size);
// -imageWithReplaceBkgColor: the image over a fill of the colour at scale
// 1, so transparent parts take the colour.
std::shared_ptr<UIImage> imageWithReplaceBkgColor(const std::shared_ptr<UIImage>& image, const UIColor& color);
// -imageAddImageAtBottom: this image with `bottom` below it, stretched to
// this image's width; device scale.
std::shared_ptr<UIImage> imageAddImageAtBottom(const std::shared_ptr<UIImage>& image,
                                               const std::shared_ptr<UIImage>& bottom);
// -imageAspectFitInRect: a canvas of the rect's size at device scale over the
// foundation settings' gray backdrop (#333333), the image filling it with
// its aspect ratio kept (the overflow cut: aspect fill, despite the name).
std::shared_ptr<UIImage> imageAspectFitInRect(const std::shared_ptr<UIImage>& image, CGRect rect);
// -imageScaleFillInRect: the image stretched to the rect's size over a clear
// canvas at device scale.
std::shared_ptr<UIImage> imageScaleFillInRect(const std::shared_ptr<UIImage>& image, CGRect rect);
// -clipForCornerRadius: the image in a rounded rectangle of `radius` points;
// the result is in pixels at scale 1 (width and height times the image's
// scale, truncated).
std::shared_ptr<UIImage> clipForCornerRadius(const std::shared_ptr<UIImage>& image, CGFloat radius);
// -convertImageToGrayScale: the stored bitmap in grey (luma 0.299 R +
// 0.587 G + 0.114 B) on a canvas of twice the point width and height, no
// alpha (transparent parts turn black); scale 1.
std::shared_ptr<UIImage> convertImageToGrayScale(const std::shared_ptr<UIImage>& image);

// -jq_stretchLeftAndRightWithContainerSize:leftCapWidth:topCapHeight: for
// a container wider than the image: the image, stretched at the column
// (1 - leftCapWidth) of its width, is drawn (device scale) at half the
// container's whole-point width plus half its own width, its own height;
// the result stretches at the column leftCapWidth of the image's width.
// Cap widths and heights are fractions of the image's size; the container
// height is not used. nullptr without pixels.
std::shared_ptr<UIImage> jq_stretchLeftAndRightWithContainerSize(const std::shared_ptr<UIImage>& image,
                                                                 CGSize containerSize, CGFloat leftCapWidth,
                                                                 CGFloat topCapHeight);

// ------------------------------------------------------------------ cropping and rotation

// -imageByCropToRect: the part of the stored bitmap inside rect (points,
// multiplied by the image's scale), keeping scale and orientation; nullptr
// when the scaled rect has no width or height or misses the bitmap.
std::shared_ptr<UIImage> imageByCropToRect(const std::shared_ptr<UIImage>& image, CGRect rect);
// -rotateImageToOrientationUp: the picture redrawn upright at its own scale;
// an image that is already upright is returned itself.
std::shared_ptr<UIImage> rotateImageToOrientationUp(const std::shared_ptr<UIImage>& image);
// -rotationTo: the stored bitmap turned on a scale-1 canvas of the point
// size: UIImageOrientationDown half a turn, Left a quarter turn
// counterclockwise, Right a quarter turn clockwise (width and height swap);
// any other value a plain copy.
std::shared_ptr<UIImage> rotationTo(const std::shared_ptr<UIImage>& image, UIImageOrientation orientation);
// -imageRotatedByRadians: the stored bitmap turned clockwise by the angle
// about its centre on a scale-1 canvas the size of the turned bounding box.
std::shared_ptr<UIImage> imageRotatedByRadians(const std::shared_ptr<UIImage>& image, CGFloat radians);

// ------------------------------------------------------------------ encoding and reading

// -getImageLessThanFileSize: encodes the image stretched to its whole-point
// size at scale 1 as JPEG at quality 1.0, halving both dimensions (whole
// numbers) until the data is at most `maxBytes`, and answers the image
// decoded from that data. The quality never changes; an image that fits is
// still re-encoded once. nullptr once a dimension reaches 0 (a limit of 0).
std::shared_ptr<UIImage> getImageLessThanFileSize(const std::shared_ptr<UIImage>& image, uint64_t maxBytes);

// -readQRCodeFromImage: the text of the first QR code found in the image's
// bitmap whose text is not empty, else nullopt. Transparent pixels read as
// white and a white margin is added around the bitmap, so symbols drawn edge
// to edge (as UIImage_qrImageForString makes them) are found. Text that is
// valid UTF-8 comes back as it was encoded; other bytes are converted to
// UTF-8 by the reader's character-set guess.
std::optional<std::string> readQRCodeFromImage(const std::shared_ptr<UIImage>& image);
