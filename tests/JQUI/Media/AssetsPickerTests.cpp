// The picker pages' grid tile: the camera tile shows only its icon, a tile
// the owner does not allow shows the light mask with its check box off but
// still previews, the check box picks and unpicks and is refused at the limit.
#include <gtest/gtest.h>

#include "Foundation/NSPathUtilities.h"
#include "JQUI/Media/JQAssetsPicker.h"
#include "Media/PHAssetCollection.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "support/PhotoLibrarySupport.h"
#include "support/TestSupport.h"

namespace {

// Plays both delegate roles of the grid and records previews and refusals. Finishing and
// cancelling are ignored.
class PickerOwner : public JQAssetsPickerDelegate {
public:
    void assetsPickerDidFinishPickingWithAssets(LWAssetsPickerView*, const std::vector<LWAssetPtr>&) override {}
    void assetsPickerDidCancelPicking(LWAssetsPickerView*) override {}
    void assetsPickerDidExceedMaxSelectedCount(LWAssetsPickerView*) override { ++refusals; }
    void assetsPickerAssetsPickerCellDidClickedPreview(JQAssetsPicker*, LWAssetsPickerCell*, const LWAssetPtr& asset) override {
        previewed.push_back(asset);
    }
    bool assetsPickerCellIsEnable(JQAssetsPickerCell* cell) override {
        // A tile without an asset, such as the camera tile, counts as allowed. The null checks
        // come first because the identifier is read through both pointers.
        return !(cell->assetItem() && cell->assetItem()->asset &&
                 cell->assetItem()->asset->localIdentifier() == disabled);
    }
    std::string disabled;
    std::vector<LWAssetPtr> previewed;
    int refusals = 0;
};

TEST(JQAssetsPickerTest, TilesShowCameraMasksAndChecksAsTheOwnerSays) {
    KVTestDriver::prepareEnvironment();
    kvtest::TempDir container("kv-jq-assets");
    KVAppContainer::setRoot(container.path().string());
    kvtest::fillPhotoLibrary();
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    KVTestDriver driver;

    auto owner = std::make_shared<PickerOwner>();
    owner->disabled = "旅行/TRIP_03.JPG";
    auto grid = std::make_shared<JQAssetsPicker>();
    grid->setFrame(CGRectMake(0, 0, 375, 600));
    // The camera takes item 0, so the photos start at item 1.
    grid->cameraItemIndex = 0;
    // A limit of one lets the second pick below run into it.
    grid->maxSelectedCount = 1;
    grid->setUp();
    // Both delegates are in place before the collection is loaded, so the tiles built from it can
    // ask the owner whether they are allowed.
    grid->jqAssetsPickerDelegate = owner;
    grid->assetsPickerDelegate = owner;
    window->rootViewController()->view()->addSubview(grid);
    grid->setAssetCollection(PHAssetCollection::fetchAssetCollectionsWithLocalIdentifiers({"旅行"}, nullptr)->firstObject());
    driver.settle();
    grid->layoutIfNeeded();
    const auto cellAt = [&](long item) {
        // Null when the grid has no cell there or it is of another class, so the first three
        // lookups are asserted before use or used right after a settled layout.
        return std::dynamic_pointer_cast<JQAssetsPickerCell>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
    };

    auto camera = cellAt(0);
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->cameraImageView()->isHidden());
    EXPECT_TRUE(camera->checkBtn()->isHidden());
    EXPECT_TRUE(camera->previewBtn()->isHidden());
    EXPECT_TRUE(camera->unavailableMaskView()->isHidden());

    // Newest first: TRIP_04, TRIP_03 (not allowed), TRIP_02, TRIP_01.
    auto blocked = cellAt(2);
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(blocked->unavailableMaskView()->isHidden());
    EXPECT_FALSE(blocked->checkBtn()->isEnabled());
    // The mask and the disabled check box must not swallow this tap: the owner still gets the
    // preview call.
    ASSERT_TRUE(driver.tap(blocked->previewBtn()));
    ASSERT_EQ(owner->previewed.size(), 1u);
    EXPECT_EQ(owner->previewed[0]->localIdentifier(), "旅行/TRIP_03.JPG");

    auto first = cellAt(1);
    // Picks TRIP_04, which uses up the limit of one.
    ASSERT_TRUE(driver.tap(first->checkBtn()));
    EXPECT_TRUE(first->checkBtn()->isSelected());
    EXPECT_FALSE(first->checkedMaskView()->isHidden());
    // Item 3 is TRIP_02, which the owner allows, so what stops the pick is the limit and not the
    // mask.
    auto second = cellAt(3);
    ASSERT_TRUE(driver.tap(second->checkBtn()));
    EXPECT_FALSE(second->checkBtn()->isSelected()) << "refused at the limit";
    EXPECT_EQ(owner->refusals, 1);
    // A second tap on a picked tile takes the pick back, and the count returns to zero.
    ASSERT_TRUE(driver.tap(first->checkBtn()));
    driver.settle();
    EXPECT_EQ(grid->selectedAssetsCount(), 0u);
    // The cell is fetched again after settling, so the check looks at what the grid holds now.
    EXPECT_TRUE(cellAt(1)->checkedMaskView()->isHidden());

    KVTestDriver::resetUIState();
    PHPhotoLibrary::kvReset();
}

}  // namespace
