// The home feed's picture carousel: the image banner (JQAdView) with the
// home rows' rules.
// - An entry is a picture URL or the name of a picture among the app's
//   resources; it is loaded as it stands (no thumbnail rewriting), and a
//   resource name (non-empty, not starting with "http") shows that picture
//   as placeholder while the loader tries the same string.
// - Every entry is a page, an empty one too (it shows no picture), so page
//   i is always entry i and a tap reports the page on screen.
// - Picture views have a clear background; border and corner radius are
//   read when a page view is made, so set them before the first pages show.
// - The delegate hears `adViewDidScrollAtIndex` when the current page
//   changes, not at every scroll step.
// - Setting an empty list on a banner without entries does nothing; the
//   built-in dots are hidden for fewer than two entries and stay hidden (the
//   home rows create their banners empty and draw their own indicator).
// The delegate protocol is JQQVBannerProtocol ("JQUI/Carousel/JQQVBannerProtocol.h").
#pragma once

#include <string>
#include <vector>

#include "JQUI/Carousel/JQAdView.h"

class QVBannerView : public JQAdView {
    OBJC_CLASS(QVBannerView, JQAdView)
public:
    // Page size: the main screen's bounds.
    explicit QVBannerView(std::vector<std::string> images);
    // Zero insets, 0.5 s steps every 4 s.
    QVBannerView(std::vector<std::string> images, CGSize pageSize);
    QVBannerView(std::vector<std::string> images, CGSize pageSize, UIEdgeInsets imageEdgeInset, float duration,
                 float interval);

    std::string thumbnailUrlOriginalUrl(const std::string& url) const override { return url; }

protected:
    bool ignoresImages(const std::vector<std::string>& images) const override {
        return images.empty() && this->images().empty();
    }
    void preparePageImageView(const std::shared_ptr<UIImageView>& imageView) override;
    std::shared_ptr<UIImage> placeholderForEntry(const std::string& entry) const override;
    void carouselDidScroll() override {}
    void carouselCurrentItemIndexDidChange() override;
};
