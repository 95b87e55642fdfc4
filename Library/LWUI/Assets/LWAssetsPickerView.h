// The in-house asset grid: the photos and videos of one album as square
// tiles (the album's order reversed by default), an optional camera tile, an
// ordered selection with a 1-based number per selected tile, a maximum, and
// assets left out. The owner hears of selections, refusals at the limit,
// camera taps and the end of picking through LWAssetsPickerDelegate. Tiles
// change their selection only through their cell (trySelect/tryDeselect).
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "LWUI/Assets/LWAssetItem.h"
#include "LWUI/Assets/LWAssetsPickerCell.h"
#include "Media/PHAssetCollection.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UICollectionViewFlowLayout.h"

class LWAssetsPickerView;

class LWAssetsPickerDelegate {
public:
    virtual ~LWAssetsPickerDelegate() = default;
    virtual void assetsPickerDidFinishPickingWithAssets(LWAssetsPickerView* picker, const std::vector<LWAssetPtr>& assets) = 0;
    virtual void assetsPickerDidCancelPicking(LWAssetsPickerView* picker) = 0;
    virtual void assetsPickerDidSelectAsset(LWAssetsPickerView* picker, const LWAssetPtr& asset) {}
    virtual void assetsPickerDidDeselectAsset(LWAssetsPickerView* picker, const LWAssetPtr& asset) {}
    virtual void assetsPickerDidExceedMaxSelectedCount(LWAssetsPickerView* picker) {}
    virtual void assetsPickerCameraClicked(LWAssetsPickerView* picker) {}
};

using LWAssetItemFactory = std::function<LWAssetItemPtr()>;

class LWAssetsPickerView : public UICollectionView,
                           public LWAssetPickerCellDelegate,
                           public UICollectionViewDataSource,
                           public UICollectionViewDelegate {
    OBJC_CLASS(LWAssetsPickerView, UICollectionView)
public:
    static constexpr const char* kReuseIdentifier = "LWAssetsPickerCellClass";
    // cellClass nullptr: LWAssetsPickerCell; itemFactory empty: LWAssetItem.
    LWAssetsPickerView(objc::Class* cellClass = nullptr, LWAssetItemFactory itemFactory = nullptr);
    // The data source, delegate and gestures need the grid shared: call once
    // after making it, with the assets to select.
    void setUp(const std::vector<LWAssetPtr>& selectedAssets = {});

    std::weak_ptr<LWAssetsPickerDelegate> assetsPickerDelegate;
    const PHAssetCollectionPtr& assetCollection() const { return assetCollection_; }
    void setAssetCollection(const PHAssetCollectionPtr& collection);
    long assetsType = 0;
    long maxSelectedCount = LONG_MAX;
    unsigned interactTypes = 1;
    long itemsCountEachRow = 3;
    CGFloat interItemSpacing = 0;
    CGFloat lineSpacing = 0;
    CGSize itemSize{0, 0};
    CGSize itemThumbnailSize{150, 150};
    UIEdgeInsets inset() const { return inset_; }
    void setInset(UIEdgeInsets inset);
    bool itemReverseOrder = true;
    long cameraItemIndex = -1;
    std::string cameraImageName;
    const std::vector<LWAssetPtr>& hiddenAssets() const { return hiddenAssets_; }

    void reloadWithCompletionBlock(std::function<void()> completion);
    void hideAssets(const std::vector<LWAssetPtr>& assets);
    bool shouldHideAsset(const LWAsset& asset) const;
    void selectAssets(const std::vector<LWAssetPtr>& assets);
    void deselectAssets(const std::vector<LWAssetPtr>& assets);
    void clear();
    std::vector<LWAssetPtr> selectedAssets() const;
    size_t selectedAssetsCount() const { return selectedAssetItems_.size(); }
    std::vector<LWAssetPtr> allAssets() const;
    std::vector<LWAssetItemPtr> assetItems() const { return assetItems_; }
    const std::vector<LWAssetItemPtr>& selectedAssetItems() const { return selectedAssetItems_; }
    void finishSelection();
    void cancelSelection();
    void notifyInteractionToCell(LWAssetsPickerCell* cell, unsigned type);

    void layoutSubviews() override;
    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    bool shouldSelectAssetsPickerCell(LWAssetsPickerCell* cell) override;
    bool shouldDeselectAssetsPickerCell(LWAssetsPickerCell* cell) override { return true; }
    void didSelectAssetsPickerCell(LWAssetsPickerCell* cell) override;
    void didDeselectAssetsPickerCell(LWAssetsPickerCell* cell) override;

private:
    LWAssetsPickerCell* itemOfHitTest(CGPoint point);
    std::shared_ptr<UICollectionViewFlowLayout> flowLayout_;
    LWAssetItemFactory itemFactory_;
    PHAssetCollectionPtr assetCollection_;
    UIEdgeInsets inset_{};
    std::vector<LWAssetPtr> hiddenAssets_;
    std::vector<LWAssetItemPtr> assetItems_;
    std::vector<LWAssetItemPtr> selectedAssetItems_;
    // Each reload numbers its result: an older reload's tiles, arriving
    // late, never replace a newer one's.
    unsigned reloadGeneration_ = 0;
};
