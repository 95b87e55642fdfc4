/*
 * Stacks a loading image view and an overlay, both at the cell's full size. The constructor builds
 * the pair before a setter can run, as the setters use them without a null check. URL loads rely
 * on the modes and pictures configured beforehand, while setters that show a picture at once
 * choose its content mode themselves.
 */
#include "JQUI/Browser/JQImageCollectionViewCell.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"

OBJC_REGISTER(JQImageCollectionViewCell);

namespace {

// Used both for failed loads and by setFailuredImage, so a failure looks the same whoever reports
// it.
std::shared_ptr<UIImage> leastWatermark() { return UIImage_jq_imageNamed("common_watermark_least", "JQUI"); }

}  // namespace

JQImageCollectionViewCell::JQImageCollectionViewCell(CGRect frame) : UICollectionViewCell(frame) {
    setClipsToBounds(true);
    loadSubViews();
}

void JQImageCollectionViewCell::loadSubViews() {
    contentImageView_ = std::make_shared<JQImageView>();
    contentImageView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    contentImageView_->setFadeInAnimationEnable(true, JQImageView::kFadeSeconds);
    contentImageView_->setNormalImageContentMode(UIViewContentMode::ScaleAspectFill, nullptr,
                                                 UIViewContentMode::ScaleToFill, leastWatermark(),
                                                 UIViewContentMode::Center);
    filterImageView_ = std::make_shared<UIImageView>();
    // The outer 2 points on each side keep their size and only the middle stretches, so the
    // overlay's edge is not distorted in a large cell. If the picture is missing, the overlay view
    // stays empty.
    if (auto overlay = UIImage_jq_imageNamed("returngoods_bg_photo_fillter", "JQUI"))
        filterImageView_->setImage(overlay->resizableImageWithCapInsets(UIEdgeInsetsMake(2, 2, 2, 2)));
    // The order matters: the view added last is drawn on top.
    addSubview(contentImageView_);
    addSubview(filterImageView_);
}

void JQImageCollectionViewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    contentImageView_->setFrame(bounds());
    filterImageView_->setFrame(bounds());
}

void JQImageCollectionViewCell::setPlaceHolderImage(const std::shared_ptr<UIImage>& image) {
    // Unlike the initial set-up, the placeholder fills the cell with its proportions kept, as the
    // loaded picture does.
    contentImageView_->setNormalImageContentMode(UIViewContentMode::ScaleAspectFill, image,
                                                 UIViewContentMode::ScaleAspectFill, leastWatermark(),
                                                 UIViewContentMode::Center);
}

void JQImageCollectionViewCell::setImage(const std::shared_ptr<UIImage>& image) {
    contentImageView_->setImage(image);
    // The mode is set each time because a failure shown earlier in a reused cell leaves it at
    // Center.
    contentImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    setContentMode(UIViewContentMode::ScaleAspectFill);
    setClipsToBounds(true);
}

void JQImageCollectionViewCell::setImageAsset(const std::any&) {
    contentImageView_->setImage(UIImage_jq_imageNamed("assetName", "JQUI"));
    contentImageView_->setContentMode(UIViewContentMode::ScaleToFill);
}

void JQImageCollectionViewCell::setUrl(const std::string& url, LWImageViewCompletion completed) {
    contentImageView_->setImageWithUrl(NSURL::URLWithString(url), std::move(completed));
}

void JQImageCollectionViewCell::setFailuredImage() {
    // Centred, the watermark keeps its own size; setImage goes back to aspect fill.
    contentImageView_->setImage(leastWatermark());
    contentImageView_->setContentMode(UIViewContentMode::Center);
}

void JQImageCollectionViewCell::setFilterImageHidden(bool hidden) { filterImageView_->setHidden(hidden); }
