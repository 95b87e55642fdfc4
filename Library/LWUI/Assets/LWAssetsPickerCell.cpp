/*
 * Binds a grid tile to an item and fills in its thumbnail, at once from the shared cache or later
 * from the item's own request. setAssetItem clears the tile, looks for the picture and then calls
 * the selection hook that matches the item. trySelect and tryDeselect run the other way: they ask
 * the grid, set the item's flag and report back, and the grid keeps the ordered list.
 */
#include "LWUI/Assets/LWAssetsPickerCell.h"

#include "LWUI/Assets/LWAssetPickerCache.h"
#include "Media/PHImageManager.h"

OBJC_REGISTER(LWAssetsPickerCell);

LWAssetsPickerCell::LWAssetsPickerCell() {
    contentImageView_ = std::make_shared<UIImageView>();
    contentImageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    contentImageView_->setClipsToBounds(true);
    contentView()->addSubview(contentImageView_);
}

void LWAssetsPickerCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    contentImageView_->setFrame(bounds());
}

// Forgets the request's number without cancelling the request, so its picture can still arrive
// later.
void LWAssetsPickerCell::reset() {
    contentImageView_->setImage(nullptr);
    requestID_ = -1;
}

void LWAssetsPickerCell::setAssetItem(const LWAssetItemPtr& item) {
    assetItem_ = item;
    // Clearing first keeps the previous item's picture from showing while the new one loads, and
    // leaves the tile blank for a null item.
    reset();
    if (!item) return;
    std::weak_ptr<LWAssetsPickerCell> weak = self_as<LWAssetsPickerCell>();
    if (std::dynamic_pointer_cast<LWCameraAssetItem>(item)) {
        requestID_ = item->itemImageWithCompletion([weak](const std::shared_ptr<UIImage>& image, const nlohmann::json&) {
            auto self = weak.lock();
            if (self && image) self->contentImageView_->setImage(image);
        });
    } else if (item->asset) {
        const std::string identifier = item->asset->localIdentifier();
        auto cache = LWAssetPickerCache::shareAssetPickerCache();
        if (auto cached = cache->objectForKey(identifier)) {
            contentImageView_->setImage(cached);
        } else {
            requestID_ = item->itemImageWithCompletion(
                [weak, identifier](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
                    auto self = weak.lock();
                    if (!self || !image) return;
                    // Only the picture of the asset the cell shows now.
                    const auto current = self->assetItem_ && self->assetItem_->asset
                                             ? self->assetItem_->asset->localIdentifier()
                                             : std::string();
                    // Null info is accepted as it is. Otherwise, if the cell moved from asset A to
                    // B, a late picture naming A fails here and is neither shown nor cached.
                    const bool same = info.is_null() ||
                                      (info.contains(PHImageResultRequestIDKey) &&
                                       info[PHImageResultRequestIDKey].is_string() &&
                                       info[PHImageResultRequestIDKey].get<std::string>() == current);
                    if (!same) return;
                    self->contentImageView_->setImage(image);
                    LWAssetPickerCache::shareAssetPickerCache()->setObjectForKey(image, identifier);
                });
        }
    }
    if (item->selected) {
        selectedWithIndex(item->index);
    } else {
        deselected();
    }
}

// Without a grid nothing can refuse: the item is marked selected but gets no number.
bool LWAssetsPickerCell::trySelect() {
    auto grid = delegate.lock();
    if (grid && !grid->shouldSelectAssetsPickerCell(this)) return false;
    if (assetItem_) assetItem_->selected = true;
    if (grid) grid->didSelectAssetsPickerCell(this);
    return true;
}

bool LWAssetsPickerCell::tryDeselect() {
    auto grid = delegate.lock();
    if (grid && !grid->shouldDeselectAssetsPickerCell(this)) return false;
    if (assetItem_) assetItem_->selected = false;
    deselected();
    if (grid) grid->didDeselectAssetsPickerCell(this);
    return true;
}
