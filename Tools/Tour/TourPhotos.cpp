// Picking photos for a brand page: the page asks the bridge for two photos,
// the app asks for the photo library (first time), the picker opens on the
// album list, the member opens the camera roll, looks at a photo full
// screen, zooms it, ticks two and sends; the page receives them and shows
// them. The library is the generated pictures (kv-make-photos), put into the
// app container's library at each run unless KV_PHOTO_LIBRARY names another
// folder.
#include "Tour.h"

#include <filesystem>
#include <vector>

#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "Media/KVPhotoLibrary.h"
#include "QVImagePicker/Browser/QVPhotoBrowser.h"
#include "QVImagePicker/ImageFlow/QVImageFlowViewController.h"
#include "QVImagePicker/QVImagePickerController.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVWebViewController/QVWebViewController.h"
#include "WebKit/WKWebView.h"

namespace {

namespace fs = std::filesystem;

// The container's library as the generated pictures make it: the camera
// road saves its photos to the camera roll, so a later run would otherwise
// find more photos than the road expects. Files the pictures do not have are
// removed; missing ones are copied again.
void fillLibrary() {
    if (std::getenv("KV_PHOTO_LIBRARY")) return;
    const fs::path library = KVPhotoLibrary::libraryPath();
    std::error_code ec;
    std::vector<fs::path> added;
    for (const auto& entry : fs::recursive_directory_iterator(library, ec)) {
        std::error_code kindError;
        if (!entry.is_regular_file(kindError)) continue;
        if (!fs::exists(fs::path(KV_PHOTOS_DIR) / fs::relative(entry.path(), library, kindError), kindError))
            added.push_back(entry.path());
    }
    for (const auto& path : added) fs::remove(path, ec);
    fs::create_directories(library, ec);
    fs::copy(KV_PHOTOS_DIR, library, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    for (const auto& entry : fs::recursive_directory_iterator(KV_PHOTOS_DIR, ec)) {
        if (entry.is_regular_file())
            fs::last_write_time(library / fs::relative(entry.path(), KV_PHOTOS_DIR), fs::last_write_time(entry.path()), ec);
    }
}

std::shared_ptr<QVImagePickerController> shownPicker() {
    auto top = JQRouter::instance()->topMostViewController();
    if (auto picker = std::dynamic_pointer_cast<QVImagePickerController>(top)) return picker;
    return top ? std::dynamic_pointer_cast<QVImagePickerController>(top->navigationController()) : nullptr;
}

std::shared_ptr<QVAssetsViewCell> gridCell(QVImageFlowViewController& grid, long item) {
    grid.imageFlowCollectionView()->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                                            UICollectionViewScrollPositionCenteredVertically, false);
    grid.imageFlowCollectionView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVAssetsViewCell>(
        grid.imageFlowCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
}

void photos(Tour& tour) {
    fillLibrary();
    tour.step("a brand page that asks for photos: " + KVTourBridgeCallsPageURL());
    auto page = KVTourOpenBridgeCallsPage();
    if (!page) {
        tour.fail("photos", "the page did not load");
        tour.screen("photos-page-error");
        tour.backToTabBar();
        return;
    }

    tour.step("the page asks for two photos: the picker opens on the albums");
    page->evaluateJavaScript("bridgeCall('tourPick', 'imagePick', {count: 2}, 'plain')", nullptr);
    std::shared_ptr<QVImagePickerController> picker;
    // The page's call reaches the app through the engine's process: wait in
    // real time for the picker, as for the page's load.
    KVTestDriver::runUntil([&] { return (picker = shownPicker()) != nullptr; }, 30);
    tour.driver.runUntilIdle();
    // A run after one that sent photos opens on the album sent from, with
    // the album list one step back: go back to it.
    if (picker && picker->viewControllers().size() == 2) {
        tour.wait(1);
        tour.driver.tap(std::dynamic_pointer_cast<UIView>(
            picker->topViewController()->navigationItem()->leftBarButtonItem()->customView()));
        tour.wait(1);
    }
    if (!tour.waitFor([&] { return (picker = shownPicker()) && tour.visible("相机胶卷  (12)"); }, 15)) {
        tour.fail("photos", picker ? "the picker shows no camera roll" : "the picker did not open");
        tour.screen("photos-picker-error");
        tour.backToTabBar();
        return;
    }
    tour.wait(0.5);
    tour.screen("photos-albums");

    tour.step("the camera roll, the newest at the bottom");
    tour.driver.tapText("相机胶卷  (12)");
    auto* grid = dynamic_cast<QVImageFlowViewController*>(picker->topViewController().get());
    if (!grid || !tour.waitFor([&] { return grid->assetsArray.size() == 12; }, 10)) {
        tour.fail("photos", "the camera roll's grid did not fill");
        tour.backToTabBar();
        return;
    }
    tour.wait(1);
    tour.screen("photos-grid");

    tour.step("a photo full screen, zoomed by a double tap");
    auto cell = gridCell(*grid, 10);
    const CGRect frame = cell ? cell->convertRectToView(cell->bounds(), nullptr) : CGRectZero;
    tour.driver.tap(CGPointMake(CGRectGetMinX(frame) + 15, CGRectGetMaxY(frame) - 15));
    tour.wait(1);
    auto browser = std::dynamic_pointer_cast<QVPhotoBrowser>(picker->topViewController());
    if (!browser) {
        tour.fail("photos", "the photo browser did not open");
    } else {
        tour.screen("photos-browser");
        auto pageCell = std::dynamic_pointer_cast<QVBrowserCell>(
            browser->browserCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(10, 0)));
        if (pageCell && pageCell->photoImageView()->image()) {
            const CGRect photo = pageCell->photoImageView()->convertRectToView(pageCell->photoImageView()->bounds(), nullptr);
            tour.driver.tap(CGPointMake(CGRectGetMidX(photo), CGRectGetMidY(photo)), 2);
            tour.wait(0.5);
            tour.screen("photos-browser-zoomed");
        }
        tour.driver.tap(std::dynamic_pointer_cast<UIView>(browser->navigationItem()->leftBarButtonItem()->customView()));
        tour.wait(1);
    }

    tour.step("two photos ticked, \"发送(2)\"");
    for (long item : {11, 8}) {
        if (auto tick = gridCell(*grid, item)) tour.driver.tap(tick->checkButton());
    }
    tour.wait(0.5);
    tour.screen("photos-chosen");
    tour.driver.tap(grid->sendButton()->sendButton());

    tour.step("the page receives them and shows them");
    nlohmann::json count;
    tour.waitFor(
        [&] {
            tour.wait(0.3);
            count = KVTourEvaluate(page, "window.bridgeResults.tourPick ? window.bridgeResults.tourPick.imageData.length : -1");
            return count.is_number() && count.get<double>() >= 0;
        },
        20);
    if (!count.is_number() || count.get<double>() != 2) {
        tour.fail("photos", "the page received " + count.dump() + " photos instead of 2");
        tour.screen("photos-page");
        tour.backToTabBar();
        return;
    }
    KVTourShowAnsweredPictures(page, "tourPick", "48%");
    tour.wait(1);
    tour.screen("photos-page");
    tour.webSnapshot(page, "photos-page-web");
    tour.summary.push_back("photos: the page received " + count.dump() + " photos from the picker");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(740, "photos", photos);
