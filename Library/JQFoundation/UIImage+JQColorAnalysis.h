// Colour measurements of images: the average colour, the colour of one
// pixel, and the dominant colours with their shares, from which the most and
// the least used colour are picked.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIImage.h"

// Colours with their shares of the votes (single precision, summing to 1),
// largest share first.
using JQColorShares = std::vector<std::pair<UIColor, float>>;

// -averageColor: the alpha-weighted mean of all pixels of the bitmap, as a
// straight (not premultiplied) colour with the mean alpha. A fully
// transparent image, or one without a bitmap, gives (0, 0, 0, 0).
UIColor averageColor(const std::shared_ptr<UIImage>& image);

// -getPixelColorAtLocation: the straight colour of the pixel at `point`
// (pixels of the stored bitmap, origin top left; coordinates rounded to the
// nearest pixel). Logs "offset: %i colors: RGB A %i %i %i  %i" to the
// console. nullopt for a point outside the bitmap, and, with
// "Context not created!" on the standard error stream, for an image without
// a bitmap.
std::optional<UIColor> getPixelColorAtLocation(const std::shared_ptr<UIImage>& image, CGPoint point);

// -mainColoursOfDetail: the dominant colours. The bitmap is drawn over a
// transparent g x g grid (premultiplied, so transparency reads as black);
// every grid pixel votes for each colour whose red, green and blue lie within
// r of its own (values below 0 count as 0, so 0 collects several votes; there
// is no upper clamp). Colours are walked by votes, most first (equal votes:
// lower red, then green, then blue first), and one is kept unless each of
// its channels is within e of a colour already kept. Detail 0: g 4, r 1,
// e 100; detail 2: g 100, r 10, e 20; any other: g 10, r 2, e 60. Channel
// values above 255 give components of 1. Empty for an image without a
// bitmap.
JQColorShares mainColoursOfDetail(const std::shared_ptr<UIImage>& image, int detail);

// -jq_highUsedColor / -jq_lowUsedColor: the colour of the largest / smallest
// share at detail 1 (the first met on a tie); the clear colour for an image
// without a bitmap.
UIColor jq_highUsedColor(const std::shared_ptr<UIImage>& image);
UIColor jq_lowUsedColor(const std::shared_ptr<UIImage>& image);
