// The URL image view of grids and browser pages with the app's presets:
// each preset fades new pictures in over 0.3 s and chooses the content
// modes, the placeholder and the error picture (the bundle's watermarks) and
// a palette background. Loads always retry a URL that failed before, so a
// picture that failed once on a bad network shows when it is asked again.
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "LWUI/Browser/LWImageView.h"

class JQImageView : public LWImageView {
    OBJC_CLASS(JQImageView, LWImageView)
public:
    static constexpr double kFadeSeconds = 0.3;

    explicit JQImageView(CGRect frame = CGRectZero) : LWImageView(frame) {}

    // Loads with the retry option; the completion, when given, gets the
    // picture, the error, where it came from and the URL.
    void setImageWithUrl(const std::shared_ptr<NSURL>& url, LWImageViewCompletion completed = nullptr);
    // The image CDN's thumbnail of that size (points) at quality 100.
    void setImageWithUrlSize(const std::string& url, CGSize size);
    void endWithError(const NSErrorPtr& error, const std::shared_ptr<NSURL>& url) override {}

    void setDefault();
    void setDefaultWithoutErrorImage();
    void setDefaultWithGrayPlaceHolder();
    void setDefaultWithPlaceHolderColor(const UIColor& colour);
    void setSmall();
    void setSmallWithoutBackgroundColor();
    void setSmallest();
    void setDefaultWithErrorImage(const std::shared_ptr<UIImage>& image);
};
