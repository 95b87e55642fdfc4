// The asset grid over the generated library: tile size and order, the
// camera tile's place, the numbered selection with its limit, selecting and
// deselecting by asset, hidden assets, and a reused cell that shows only its
// own asset's thumbnail.
#include <gtest/gtest.h>

#include "Foundation/NSPathUtilities.h"
#include "LWUI/Assets/LWAssetPickerCache.h"
#include "LWUI/Assets/LWAssetsPickerView.h"
#include "Media/PHAssetCollection.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "support/PhotoLibrarySupport.h"
#include "support/TestSupport.h"

namespace {

// Stands in for the picker's client and keeps what the view tells it. The counters are never set
// back and the owner is shared by the grids of one test, so a count sums over all grids made so
// far.
class Owner : public LWAssetsPickerDelegate {
public:
    void assetsPickerDidFinishPickingWithAssets(LWAssetsPickerView*, const std::vector<LWAssetPtr>& assets) override {
        finished = assets;
    }
    void assetsPickerDidCancelPicking(LWAssetsPickerView*) override {}
    void assetsPickerDidExceedMaxSelectedCount(LWAssetsPickerView*) override { ++refusals; }
    void assetsPickerCameraClicked(LWAssetsPickerView*) override { ++cameraTaps; }
    std::vector<LWAssetPtr> finished;
    int refusals = 0, cameraTaps = 0;
};

// Each test gets its own container, window and owner, since gtest builds the fixture anew. The
// photo library and the thumbnail cache outlive a test, so they are refilled and emptied here.
class AssetGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        KVAppContainer::setRoot(container_.path().string());
        kvtest::fillPhotoLibrary();
        // The cache is one shared object. A thumbnail left by an earlier test would make the last
        // test's cache check pass without any load.
        LWAssetPickerCache::shareAssetPickerCache()->removeAllObjects();
        window_ = std::make_shared<UIWindow>();
        window_->setRootViewController(std::make_shared<UIViewController>());
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        // Thumbnail requests still on their way are waited for first, so that none is answered
        // after the library has been reset below.
        KVTestDriver::runUntil([] { return PHImageManager::kvPendingRequestCount() == 0; });
        KVTestDriver::resetUIState();
        driver_.settle(5);
        PHPhotoLibrary::kvReset();
    }

    // Builds a grid in the window and shows one album in it. The configure step runs before setUp
    // and before the collection is set, so the limit, asset type and camera place already hold
    // when the items are first made.
    std::shared_ptr<LWAssetsPickerView> grid(const std::string& album, const std::function<void(LWAssetsPickerView&)>& configure = {}) {
        auto made = std::make_shared<LWAssetsPickerView>();
        made->setFrame(CGRectMake(0, 0, 375, 700));
        if (configure) configure(*made);
        made->setUp();
        made->assetsPickerDelegate = owner_;
        window_->rootViewController()->view()->addSubview(made);
        made->setAssetCollection(PHAssetCollection::fetchAssetCollectionsWithLocalIdentifiers({album}, nullptr)->firstObject());
        driver_.settle();
        return made;
    }
    // Lays the view out first, because a collection view hands out only cells it has created for
    // visible places. The result is null for an item out of view, and most callers use it
    // unchecked, so ask for items near the top.
    std::shared_ptr<LWAssetsPickerCell> cell(LWAssetsPickerView& view, long item) {
        view.layoutIfNeeded();
        return std::dynamic_pointer_cast<LWAssetsPickerCell>(view.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
    }
    // The selection number of each item in grid order: 1 is the first selected, 0 means not
    // selected.
    std::vector<long> numbers(LWAssetsPickerView& view) {
        std::vector<long> out;
        for (const auto& item : view.assetItems()) out.push_back(item->index);
        return out;
    }

    kvtest::TempDir container_{"kv-asset-grid"};
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
    KVTestDriver driver_;
};

TEST_F(AssetGridTest, TilesAreSquaresInTheAlbumsOrderReversedWithTheCameraTileWhereAsked) {
    auto view = grid("旅行");
    ASSERT_EQ(view->assetItems().size(), 4u);
    EXPECT_EQ(view->assetItems().front()->asset->localIdentifier(), "旅行/TRIP_04.JPG");
    // Three tiles fill the 375-point width with no gap: 375 / 3 = 125.
    EXPECT_EQ(cell(*view, 0)->frame().size, CGSizeMake(125, 125));
    // The thumbnail comes later than the cell, so it is waited for.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return cell(*view, 0)->contentImageView()->image() != nullptr; }));

    struct Case {
        const char* record;
        long index;
        long place;  // -1: no camera tile
    } cases[] = {{"first", 0, 0}, {"past the end", 9, 4}, {"negative", -5, 4}, {"none", -1, -1}, {"middle", 2, 2}};
    for (const auto& c : cases) {
        auto withCamera = grid("旅行", [&](LWAssetsPickerView& v) { v.cameraItemIndex = c.index; });
        const auto items = withCamera->assetItems();
        // Stays -1 when no item is a camera tile, which is the expected place of the "none" case.
        long found = -1;
        for (size_t i = 0; i < items.size(); ++i)
            if (std::dynamic_pointer_cast<LWCameraAssetItem>(items[i])) found = long(i);
        EXPECT_EQ(found, c.place) << c.record;
    }
    auto tapped = grid("旅行", [](LWAssetsPickerView& v) { v.cameraItemIndex = 0; });
    // The tap goes through the window. This grid was added last and lies over the earlier ones, so
    // it is the one that gets the touch.
    ASSERT_TRUE(driver_.tap(cell(*tapped, 0)));
    driver_.settle();
    EXPECT_EQ(owner_->cameraTaps, 1);

    // The same album holds one asset: type 1 filters it out, type 3 lets it through.
    auto photosOnly = grid("视频", [](LWAssetsPickerView& v) { v.assetsType = 1; });
    EXPECT_TRUE(photosOnly->assetItems().empty());
    auto everything = grid("视频", [](LWAssetsPickerView& v) { v.assetsType = 3; });
    EXPECT_EQ(everything->assetItems().size(), 1u);
}

TEST_F(AssetGridTest, TheSelectionIsNumberedLimitedAndRenumberedOnlyThroughCells) {
    auto view = grid("旅行");
    ASSERT_TRUE(cell(*view, 0)->trySelect());
    ASSERT_TRUE(cell(*view, 1)->trySelect());
    ASSERT_TRUE(cell(*view, 2)->trySelect());
    EXPECT_EQ(numbers(*view), (std::vector<long>{1, 2, 3, 0}));
    // Taking out number 2 moves the third tile from 3 to 2, so the numbers have no gap.
    ASSERT_TRUE(cell(*view, 1)->tryDeselect());
    EXPECT_EQ(numbers(*view), (std::vector<long>{1, 0, 2, 0})) << "deselecting through a cell renumbers";

    // The tile comes back as the last one, numbered 3, which gives 1, 3, 2. Deselecting the third
    // tile by its asset then leaves 1 and 3, with the gap kept.
    ASSERT_TRUE(cell(*view, 1)->trySelect());
    const auto b = view->assetItems()[2]->asset;
    view->deselectAssets({b});
    EXPECT_EQ(numbers(*view), (std::vector<long>{1, 3, 0, 0})) << "deselecting by asset keeps the numbers";
    // This asset is selected already, so selecting it again must not raise the count from 2.
    view->selectAssets({view->assetItems()[0]->asset});
    EXPECT_EQ(view->selectedAssetsCount(), 2u);

    view->finishSelection();
    EXPECT_EQ(owner_->finished.size(), 2u);
    view->clear();
    EXPECT_EQ(numbers(*view), (std::vector<long>{0, 0, 0, 0}));

    // With a limit of 0 even the first selection is refused, and each refused try reaches the
    // delegate once. The first grid caused no refusals, so the shared counter stands at 2.
    auto none = grid("旅行", [](LWAssetsPickerView& v) { v.maxSelectedCount = 0; });
    EXPECT_FALSE(cell(*none, 0)->trySelect());
    EXPECT_FALSE(cell(*none, 1)->trySelect());
    EXPECT_EQ(owner_->refusals, 2);
    EXPECT_EQ(none->selectedAssetsCount(), 0u);

    const auto hidden = view->assetItems()[1]->asset;
    view->hideAssets({hidden});
    // An empty list adds nothing and does not bring the hidden asset back: 4 - 1 = 3 items remain.
    view->hideAssets({});
    EXPECT_EQ(view->assetItems().size(), 3u);
    view->reloadWithCompletionBlock(nullptr);
    EXPECT_EQ(view->assetItems().size(), 3u) << "hidden after later reloads too";
}

TEST_F(AssetGridTest, AReusedCellShowsItsOwnAssetsThumbnail) {
    auto view = grid("100KVPIC");
    // This cell stands outside the grid, so the test alone decides when its item changes.
    auto reused = std::make_shared<LWAssetsPickerCell>();
    reused->setFrame(CGRectMake(0, 0, 100, 100));
    const auto items = view->assetItems();
    // A tall photo first, then a wide one, before the first one's thumbnail came.
    auto tall = std::find_if(items.begin(), items.end(), [](const auto& i) { return i->asset && i->asset->localIdentifier() == "100KVPIC/IMG_0002.JPG"; });
    auto wide = std::find_if(items.begin(), items.end(), [](const auto& i) { return i->asset && i->asset->localIdentifier() == "100KVPIC/IMG_0001.JPG"; });
    ASSERT_NE(tall, items.end());
    ASSERT_NE(wide, items.end());
    reused->setAssetItem(*tall);
    // The main loop does not run between the two calls, so the tall photo's answer can only arrive
    // after the cell has moved on to the wide one.
    reused->setAssetItem(*wide);
    // Both requests must have ended before the check. Otherwise a late tall thumbnail could still
    // replace the wide one unnoticed.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return PHImageManager::kvPendingRequestCount() == 0; }));
    driver_.settle();
    auto image = reused->contentImageView()->image();
    ASSERT_TRUE(image);
    // The shape tells the two photos apart: the tall one would fail here.
    EXPECT_GT(image->size().width, image->size().height);
    EXPECT_TRUE(LWAssetPickerCache::shareAssetPickerCache()->objectForKey("100KVPIC/IMG_0001.JPG"));
}

}  // namespace
