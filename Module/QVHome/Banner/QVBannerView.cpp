#include "QVHome/Banner/QVBannerView.h"

#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVBannerView);

QVBannerView::QVBannerView(std::vector<std::string> images)
    : QVBannerView(std::move(images), UIScreen::mainScreen()->bounds().size) {}

QVBannerView::QVBannerView(std::vector<std::string> images, CGSize pageSize)
    : QVBannerView(std::move(images), pageSize, UIEdgeInsetsZero, 0.5f, 4.0f) {}

QVBannerView::QVBannerView(std::vector<std::string> images, CGSize pageSize, UIEdgeInsets imageEdgeInset,
                           float duration, float interval)
    : JQAdView(pageSize, imageEdgeInset, duration, interval) {
    setImages(images);
    if (this->images().size() < 2) hidePageIndicator();
}

void QVBannerView::preparePageImageView(const std::shared_ptr<UIImageView>& imageView) {
    imageView->setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<UIImage> QVBannerView::placeholderForEntry(const std::string& entry) const {
    if (entry.empty() || entry.starts_with("http")) return nullptr;
    return UIImage::imageNamed(entry);
}

void QVBannerView::carouselCurrentItemIndexDidChange() {
    JQAdView::carouselCurrentItemIndexDidChange();
    sendDidScrollAtIndex(swipeView()->currentItemIndex());
}
