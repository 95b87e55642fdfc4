/*
 * Decides whether a web view shows a blank page by looking at its pixels. judgeWebLoadingStatus
 * asks for a snapshot, scaleImage shrinks it so that far fewer pixels have to be read, and
 * searchEveryPixel counts the pure white ones. No state is kept between calls; the outcome leaves
 * only through the block.
 */
#include "QVWebViewController/QVWebWSD.h"

#include <cmath>

#include "Foundation/NSLog.h"
#include "WebKit/WKWebView.h"

std::shared_ptr<UIImage> QVWebWSD::scaleImage(const std::shared_ptr<UIImage>& image) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    // Flooring can bring a side to 0: a side of 4 points gives floor(0.8) = 0, and the check below
    // then returns nullptr.
    const CGSize small{std::floor(size.width * 0.2), std::floor(size.height * 0.2)};
    if (small.width <= 0 || small.height <= 0) return nullptr;
    return image->resizedImage(small);
}

bool QVWebWSD::searchEveryPixel(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->CGImage()) return false;
    const size_t width = CGImageGetWidth(image->CGImage());
    const size_t height = CGImageGetHeight(image->CGImage());
    if (width == 0 && height == 0) return false;
    const std::vector<uint8_t> pixels = image->CGImage()->rgbaData();
    // The loop reads four bytes per pixel, so a shorter buffer is refused first; 10 × 10 pixels
    // need 400 bytes.
    if (pixels.size() < width * height * 4) return false;
    const size_t bytesPerRow = width * 4, bytesPerPixel = 4;
    long white = 0;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + y * bytesPerRow;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* pixel = row + x * bytesPerPixel;
            if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) ++white;
        }
    }
    const long total = static_cast<long>(width * height);
    // An image with just one side of 0 gets past the earlier check and stops here, before the
    // division.
    if (total == 0) return false;
    const float ratio = static_cast<float>(white) / static_cast<float>(total);
    NSLog("当前像素点数：%d,白色像素点数:%d , 占比: %f", static_cast<int>(total), static_cast<int>(white), ratio);
    // Strictly more than 95 %: 951 of 1000 pixels pass, 950 do not.
    return static_cast<double>(ratio) > 0.95;
}

void QVWebWSD::judgeWebLoadingStatus(const std::shared_ptr<WKWebView>& webView, float topOffSet,
                                     std::function<void(QVWebErrorStatus)> block) {
    if (!webView) return;
    const CGRect bounds = webView->bounds();
    auto configuration = std::make_shared<WKSnapshotConfiguration>();
    configuration->setRect(CGRectMake(0, topOffSet, bounds.size.width, bounds.size.height - topOffSet));
    webView->takeSnapshotWithConfiguration(
        configuration, [block = std::move(block)](const std::shared_ptr<UIImage>& image, const NSErrorPtr&) {
            // The error argument is not read; a null image alone leaves this status in place.
            QVWebErrorStatus status = QVWebErrorStatusNotChecked;
            if (image) {
                auto scaled = scaleImage(image);
                status = !scaled ? QVWebErrorStatusNotWhite
                                 : (searchEveryPixel(scaled) ? QVWebErrorStatusWhite : QVWebErrorStatusNotWhite);
            }
            if (block) block(status);
        });
}
