// What WKWebView::takeSnapshotWithConfiguration captures.
#pragma once

#include <optional>

#include "Graphics/CGGeometry.h"
#include "Runtime/NSObject.h"

class WKSnapshotConfiguration : public NSObject {
    OBJC_CLASS(WKSnapshotConfiguration, NSObject)
public:
    WKSnapshotConfiguration() = default;

    // In view points; a null rect (the default) is the view's bounds.
    CGRect rect() const { return rect_; }
    void setRect(CGRect rect) { rect_ = rect; }
    // Width of the image in points; nullopt keeps the rect's width. The
    // height follows the rect's aspect ratio.
    std::optional<CGFloat> snapshotWidth() const { return snapshotWidth_; }
    void setSnapshotWidth(std::optional<CGFloat> width) { snapshotWidth_ = width; }
    // Wait for pending screen updates first (always done here).
    bool afterScreenUpdates() const { return afterScreenUpdates_; }
    void setAfterScreenUpdates(bool after) { afterScreenUpdates_ = after; }

private:
    CGRect rect_ = CGRectNull;
    std::optional<CGFloat> snapshotWidth_;
    bool afterScreenUpdates_ = true;
};
