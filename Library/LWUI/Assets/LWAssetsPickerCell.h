// One tile of the asset grid: the thumbnail (aspect fill, clipped), bound to
// an item through the shared thumbnail cache and the bounded image manager.
// A reused cell shows only the picture of the asset it shows now: each
// delivery names its asset and is checked against the cell's item. The
// selection changes only through trySelect / tryDeselect, which ask the
// grid; the hooks are for subclasses.
#pragma once

#include <cstdint>
#include <memory>

#include "LWUI/Assets/LWAssetItem.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"

class LWAssetsPickerCell;

class LWAssetPickerCellDelegate {
public:
    virtual ~LWAssetPickerCellDelegate() = default;
    virtual bool shouldSelectAssetsPickerCell(LWAssetsPickerCell* cell) { return true; }
    virtual bool shouldDeselectAssetsPickerCell(LWAssetsPickerCell* cell) { return true; }
    virtual void didSelectAssetsPickerCell(LWAssetsPickerCell* cell) {}
    virtual void didDeselectAssetsPickerCell(LWAssetsPickerCell* cell) {}
};

class LWAssetsPickerCell : public UICollectionViewCell {
    OBJC_CLASS(LWAssetsPickerCell, UICollectionViewCell)
public:
    LWAssetsPickerCell();

    const LWAssetItemPtr& assetItem() const { return assetItem_; }
    virtual void setAssetItem(const LWAssetItemPtr& item);
    std::weak_ptr<LWAssetPickerCellDelegate> delegate;
    const std::shared_ptr<UIImageView>& contentImageView() const { return contentImageView_; }
    int32_t requestID() const { return requestID_; }

    bool trySelect();
    bool tryDeselect();
    void reset();
    virtual void selectedWithIndex(long index) {}
    virtual void deselected() {}
    virtual void onInteracted(unsigned type) {}

    void layoutSubviews() override;

protected:
    LWAssetItemPtr assetItem_;
    std::shared_ptr<UIImageView> contentImageView_;
    int32_t requestID_ = -1;
};
