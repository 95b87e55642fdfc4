// White-screen detection: whether a web view that finished loading shows
// nothing. A snapshot below the navigation bar is shrunk to a fifth of its
// size and counted; more than 95 % white pixels is white.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIImage.h"

class WKWebView;

enum QVWebErrorStatus : long {
    QVWebErrorStatusNotWhite = 0,  // not white, or the snapshot could not be scaled
    QVWebErrorStatusWhite = 1,     // more than 95 % of the pixels are white
    QVWebErrorStatusNotChecked = 2,  // the web view gave no snapshot
};

class QVWebWSD {
public:
    // Snapshots the area (0, topOffSet, width, height - topOffSet) of the
    // view and calls block once on the main thread with the status. Nothing
    // happens (block never called) for a missing view.
    static void judgeWebLoadingStatus(const std::shared_ptr<WKWebView>& webView, float topOffSet,
                                      std::function<void(QVWebErrorStatus)> block);
    // The image drawn at a fifth of its size (points floored); nullptr when
    // nothing is left to draw.
    static std::shared_ptr<UIImage> scaleImage(const std::shared_ptr<UIImage>& image);
    // True when more than 95 % of the pixels have red, green and blue 255.
    static bool searchEveryPixel(const std::shared_ptr<UIImage>& image);
};
