// The photo picker as a person uses it: the album list, an album's grid with
// its numbered send button and limit, the browser with zoom, sending and the
// album remembered; and the parts under it that must not misbehave: the
// fetch queue's requests, the bounded asset image manager, saving pictures,
// a denied library and an album deleted while shown.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "Foundation/NSNotificationCenter.h"
#include "JQUI/Media/LWAsset+JQImage.h"
#include "JQUI/Media/PHPhotoLibrary+JQSave.h"
#include "LWUI/Assets/LWAsset.h"
#include "LWUI/Assets/LWAssetItem.h"
#include "LWUI/Assets/LWAssetPickerCache.h"
#include "LWUI/Assets/LWAssetsHelper.h"
#include "Media/PHAssetCollection.h"
#include "PickerTestSupport.h"
#include "QVImagePicker/AlbumList/QVAlbumTableViewController.h"
#include "QVImagePicker/Browser/QVPhotoBrowser.h"
#include "QVImagePicker/Controls/QVBadgeLabel.h"
#include "QVImagePicker/Controls/QVFullImageButton.h"
#include "QVImagePicker/Controls/QVSendButton.h"
#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"
#include "QVImagePicker/Helpers/UIView+QVImagePicker.h"
#include "QVImagePicker/ImageFlow/QVImageFlowViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILabel.h"

using namespace pickertest;
namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ small parts

TEST(PickerParts, HexColoursSizeTextsAndFrames) {
    // The prefix "#" or "0X", lower case and surrounding blanks are accepted. Anything but six
    // digits gives black, and a pair that is not hexadecimal counts as 0 by itself, so "#GG2D26"
    // keeps its 45 and 38. CF is 12 * 16 + 15 = 207.
    struct Colour {
        const char* text;
        int r, g, b;
    } colours[] = {
        {"CF2D26", 207, 45, 38}, {"#CF2D26", 207, 45, 38}, {"0XCF2D26", 207, 45, 38}, {"  #cf2d26\n", 207, 45, 38},
        {"#FFF", 0, 0, 0},       {"#CF2D2680", 0, 0, 0},   {"#GG2D26", 0, 45, 38},
    };
    // Colour parts run from 0 to 1, so they are scaled to 255 and rounded before comparing, which
    // keeps small floating-point errors out.
    const auto channels = [](const UIColor& colour) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        colour.getRed(&r, &g, &b, &a);
        return std::array<int, 3>{int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
    };
    for (const auto& c : colours)
        EXPECT_EQ(channels(zq_hexStringToColor(c.text)), (std::array<int, 3>{c.r, c.g, c.b})) << c.text;
    EXPECT_EQ(channels(zq_colorWithHexNumber(0x1FB823)), (std::array<int, 3>{0x1F, 0xB8, 0x23}));

    struct Size {
        // The step from K to M lies just above 1048576 bytes: that size itself is still 1024.0K,
        // one byte more is 1.0M. 3670016 / 1048576 is 3.5, 512 / 1024 is 0.5, and zero has a text
        // of its own.
        double bytes;
        const char* text;
    } sizes[] = {{0, "0M"}, {1048576, "1024.0K"}, {1048577, "1.0M"}, {3670016, "3.5M"}, {512, "0.5K"}};
    for (const auto& s : sizes) EXPECT_EQ(QVImagePickerHelper::sizeText(s.bytes), s.text) << s.bytes;

    // Both setters move the view and keep its size: a right edge at 100 with width 30 puts the
    // left at 70, a centre at 100 with height 40 puts the top at 80.
    UIView view(CGRectMake(10, 20, 30, 40));
    setRight(view, 100);
    EXPECT_EQ(left(view), 70);
    setCenterY(view, 100);
    EXPECT_EQ(top(view), 80);
}

TEST(PickerParts, SendButtonFullImageSwitchAndBadge) {
    QVSendButton send;
    EXPECT_EQ(send.sendButton()->currentTitle(), "发送");
    EXPECT_FALSE(send.sendButton()->isEnabled());
    // A count above zero goes into the title and widens the button; zero and negative values give
    // the plain title. The right edge stays put: 0 + 76 and 18 + 58 are both 76.
    struct Case {
        const char* badge;
        const char* title;
        CGFloat x, width;
    } cases[] = {{"3", "发送(3)", 0, 76}, {"0", "发送", 18, 58}, {"-1", "发送", 18, 58}};
    for (const auto& c : cases) {
        send.setBadgeValue(c.badge);
        EXPECT_EQ(send.sendButton()->currentTitle(), c.title) << c.badge;
        EXPECT_EQ(send.sendButton()->frame().origin.x, c.x) << c.badge;
        EXPECT_EQ(send.sendButton()->frame().size.width, c.width) << c.badge;
    }
    // Setting a badge does not decide whether the button can be pressed; that is switched here.
    send.toggle(true);
    EXPECT_TRUE(send.sendButton()->isEnabled());

    QVFullImageButton full;
    // Without a selection there is no size to wait for, so the request to animate is ignored.
    full.shouldAnimating(true);
    EXPECT_FALSE(full.indicatorView()->isAnimating()) << "not selected: nothing";
    full.setSelected(true);
    EXPECT_FALSE(full.imageSizeLabel()->isHidden());
    full.shouldAnimating(true);
    EXPECT_TRUE(full.indicatorView()->isAnimating());
    // The spinner takes the label's place while the size is being worked out.
    EXPECT_TRUE(full.imageSizeLabel()->isHidden());

    QVBadgeLabel badge;
    badge.setTitle("0");
    EXPECT_TRUE(badge.isHidden());
    badge.setTitle("12");
    EXPECT_FALSE(badge.isHidden());
    // A short text must not make the badge narrower than 20 points.
    EXPECT_GE(badge.frame().size.width, 20);
}

// ------------------------------------------------------------ screens

QVImageFlowViewController* gridOf(const std::shared_ptr<QVImagePickerController>& picker) {
    // Gives the grid on top of the picker's stack, or null when another screen is there. The
    // pointer owns nothing: it is good as long as something else, such as the picker's stack,
    // holds the grid.
    return dynamic_cast<QVImageFlowViewController*>(picker->topViewController().get());
}

// Opens the album the list shows as `label` and returns its grid once its
// `count` photos are there; null when they do not come.
QVImageFlowViewController* openAlbum(KVTestDriver& driver, const std::shared_ptr<QVImagePickerController>& picker,
                                     const std::string& label, size_t count) {
    // The rows load after the picker shows, so the label is waited for before it is tapped.
    if (!KVTestDriver::runUntil([&] { return driver.findByText(label) != nullptr; }) || !driver.tapText(label))
        return nullptr;
    auto* grid = gridOf(picker);
    // The photos arrive after the grid does. The count must match exactly; any other number runs
    // into the time-out and gives null.
    if (!grid || !KVTestDriver::runUntil([&] { return grid->assetsArray.size() == count; })) return nullptr;
    driver.settle();
    return grid;
}

// Scrolls the item into view before asking for its cell, as a collection view has cells for
// visible items only. The grid may therefore have moved after each call, and a cell returned
// earlier may no longer show its item.
std::shared_ptr<QVAssetsViewCell> cellAt(QVImageFlowViewController* grid, long item) {
    grid->imageFlowCollectionView()->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0),
                                                             UICollectionViewScrollPositionCenteredVertically, false);
    // Forces the layout now, so the cell exists without a turn of the loop.
    grid->imageFlowCollectionView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<QVAssetsViewCell>(
        grid->imageFlowCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
}

// The library also holds an album with nothing but a video; two albums in the list, not three,
// show that it is filtered out.
TEST_F(PickerTest, TheAlbumListShowsAlbumsWithPhotosAndTheirCounts) {
    auto picker = present(9);
    auto list = std::dynamic_pointer_cast<QVAlbumTableViewController>(picker->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return list->albumArray.size() == 2; }));
    driver_.settle();
    EXPECT_EQ(list->title(), "相册");
    // The camera roll (smart) first; the album of only a video is left out.
    EXPECT_TRUE(driver_.findByText("相机胶卷  (12)"));
    EXPECT_TRUE(driver_.findByText("旅行  (4)"));
    EXPECT_FALSE(driver_.findByTextContaining("视频"));
    // Each row's poster is its album's newest photo.
    auto cell = std::dynamic_pointer_cast<QVAlbumCell>(
        list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(cell);
    // The poster is fetched after the row appears, so the cell is there before its picture.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return cell->postImageView->image() != nullptr; }));
    picture("album-list.png");

    // Leaving from the list tells the delegate; the picker is its to close.
    delegate_->dismissOnCancel = false;
    // The button is built around a custom view, and that view is what a finger would hit.
    ASSERT_TRUE(driver_.tap(std::dynamic_pointer_cast<UIView>(list->navigationItem()->leftBarButtonItem()->customView())));
    EXPECT_EQ(delegate_->cancels, 1);
    // The cancel was counted, yet the picker is still up, because the delegate was told not to
    // close it.
    EXPECT_TRUE(root_->presentedViewController());
}

// Follows one choice all the way: marks in the grid, the send button's count, the delegate's list,
// the stored album, and the next picker that opens on it.
TEST_F(PickerTest, PickingFromAnAlbumSendsTheChosenPhotosInOrderAndRemembersTheAlbum) {
    auto picker = present(9);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("旅行  (4)") != nullptr; }));
    ASSERT_TRUE(driver_.tapText("旅行  (4)"));
    driver_.settle();
    auto* grid = gridOf(picker);
    ASSERT_TRUE(grid);
    // The grid is on screen before its photos are, and the checks and taps below need all four.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return grid->assetsArray.size() == 4; }));
    driver_.settle();
    EXPECT_EQ(grid->title(), "旅行");
    EXPECT_EQ(grid->sendButton()->sendButton()->currentTitle(), "发送");
    EXPECT_FALSE(grid->previewItem()->isEnabled());

    // Four to a row on a 375-point screen, thumbnails at 92 x scale pixels.
    EXPECT_NEAR(cellAt(grid, 0)->frame().size.width, 91.25, 0.01);
    // The pixel size follows the screen: 184 at scale 2, 276 at scale 3.
    EXPECT_EQ(QVAssetsViewCell::thumbnailPixels(), 92 * UIScreen::mainScreen()->scale());

    // The third photo is marked before the first, so the order of choosing differs from the order
    // in the grid and the two cannot be mixed up when sent.
    ASSERT_TRUE(driver_.tap(cellAt(grid, 2)->checkButton()));
    ASSERT_TRUE(driver_.tap(cellAt(grid, 0)->checkButton()));
    driver_.settle();
    EXPECT_EQ(grid->sendButton()->sendButton()->currentTitle(), "发送(2)");
    EXPECT_TRUE(grid->previewItem()->isEnabled());
    // The cell is looked up anew on each turn, so the wait does not hang on a cell that has been
    // reused.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return cellAt(grid, 3)->imageView()->image() != nullptr; }));
    picture("grid-two-chosen.png");

    // The list is put together before sending. The pointers are compared, so equal copies of the
    // assets would not pass.
    const auto chosen = std::vector<QVAssetPtr>{grid->assetsArray[2], grid->assetsArray[0]};
    ASSERT_TRUE(driver_.tap(grid->sendButton()->sendButton()));
    driver_.settle();
    ASSERT_EQ(delegate_->sent.size(), 1u);
    EXPECT_EQ(delegate_->sent[0], chosen) << "the very assets, in the order chosen";
    EXPECT_FALSE(delegate_->fullImage);
    EXPECT_FALSE(root_->presentedViewController()) << "the picker closes itself after sending";
    // What is stored for this album is its name, the same text the grid shows as title.
    EXPECT_EQ(QVImagePickerHelper::albumIdentifier(), std::optional<std::string>("旅行"));

    // The next picker opens on that album, with the album list one step back.
    auto again = present(9);
    // Two screens on the stack: the album list below and the remembered album's grid on top.
    ASSERT_EQ(again->viewControllers().size(), 2u);
    auto* reopened = gridOf(again);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return reopened->assetsArray.size() == 4; }));
    EXPECT_EQ(reopened->title(), "旅行");
}

// With a limit of 2, three marks are tapped. The third must be refused and leave no trace, and
// taking the two others off again must bring back the state before any choice.
TEST_F(PickerTest, TheLimitIsHeldAndDeselectingTheLastTurnsSendingOff) {
    auto picker = present(2);
    auto* grid = openAlbum(driver_, picker, "相机胶卷  (12)", 12);
    ASSERT_TRUE(grid);
    // The twelve photos are items 0 to 11, so these are the last three; item 9 is the one over the
    // limit.
    for (long item : {11, 10, 9}) ASSERT_TRUE(driver_.tap(cellAt(grid, item)->checkButton()));
    driver_.settle();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(grid->presentedViewController());
    ASSERT_TRUE(alert) << "the limit is told";
    EXPECT_EQ(alert->message(), std::optional<std::string>("你最多只能选中2张照片"));
    picture("grid-limit.png");
    // The alert is closed first, as it covers the grid whose marks are tapped next.
    ASSERT_TRUE(driver_.tapText("我知道了"));
    driver_.settle();
    EXPECT_EQ(grid->selectedAssetsArray.size(), 2u);
    // The refused photo is neither counted nor drawn as chosen.
    EXPECT_FALSE(cellAt(grid, 9)->isSelected());

    // A second tap on a mark takes its photo out again.
    ASSERT_TRUE(driver_.tap(cellAt(grid, 11)->checkButton()));
    ASSERT_TRUE(driver_.tap(cellAt(grid, 10)->checkButton()));
    EXPECT_TRUE(grid->selectedAssetsArray.empty());
    EXPECT_FALSE(grid->previewItem()->isEnabled());
    EXPECT_FALSE(grid->sendButton()->sendButton()->isEnabled());
    EXPECT_EQ(grid->sendButton()->sendButton()->currentTitle(), "发送");
}

TEST_F(PickerTest, TheBrowserPagesZoomsSelectsAndSends) {
    auto picker = present(9);
    auto* grid = openAlbum(driver_, picker, "旅行  (4)", 4);
    ASSERT_TRUE(grid);
    // A tap on the photo (not its mark) opens the browser there.
    auto cell = cellAt(grid, 1);
    // The tap lands 15 points in from the cell's lower left corner, clear of the mark. Converting
    // to a null view gives window coordinates, which the driver's taps use.
    ASSERT_TRUE(driver_.tap(CGPointMake(CGRectGetMinX(cell->convertRectToView(cell->bounds(), nullptr)) + 15,
                                        CGRectGetMaxY(cell->convertRectToView(cell->bounds(), nullptr)) - 15)));
    driver_.settle();
    auto browser = std::dynamic_pointer_cast<QVPhotoBrowser>(picker->topViewController());
    ASSERT_TRUE(browser);
    // The title counts from one, so item 1 of four reads 2/4.
    EXPECT_EQ(browser->title(), "2/4");
    EXPECT_FALSE(browser->sendButton()->sendButton()->isEnabled());

    auto page = std::dynamic_pointer_cast<QVBrowserCell>(
        browser->browserCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
    ASSERT_TRUE(page);
    // The page is there before its picture, and the zoom scales depend on the picture's size.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return page->photoImageView()->image() != nullptr; }));
    driver_.settle();
    auto scroll = page->zoomingScrollView();
    const CGFloat fitted = scroll->zoomScale();
    EXPECT_LT(fitted, 1) << "a photo larger than the page opens fitted";
    // A photo opened fitted cannot be made smaller.
    EXPECT_EQ(fitted, scroll->minimumZoomScale());
    picture("browser.png");

    // A double tap zooms to the middle of the smallest and largest scale;
    // another goes back.
    const CGRect photo = page->photoImageView()->convertRectToView(page->photoImageView()->bounds(), nullptr);
    // The count of 2 makes this one double tap and not two single ones.
    driver_.tap(CGPointMake(CGRectGetMidX(photo), CGRectGetMidY(photo)), 2);
    driver_.settle();
    // For example, scales from 0.4 to 1.5 would give 0.95.
    EXPECT_NEAR(scroll->zoomScale(), (scroll->maximumZoomScale() + scroll->minimumZoomScale()) / 2, 1e-6);
    EXPECT_GT(page->photoImageView()->frame().size.width, photo.size.width);
    picture("browser-zoomed.png");
    // The zoom has moved the photo, so its place is read again. The height of the tap comes from
    // the scroll view, whose middle is on screen even if the photo reaches beyond the page.
    const CGRect zoomed = page->photoImageView()->convertRectToView(page->photoImageView()->bounds(), nullptr);
    driver_.tap(CGPointMake(CGRectGetMidX(zoomed), CGRectGetMidY(scroll->convertRectToView(scroll->bounds(), nullptr))), 2);
    driver_.settle();
    EXPECT_EQ(scroll->zoomScale(), fitted);

    // The mark selects the photo on screen through the grid.
    ASSERT_TRUE(driver_.tap(browser->checkButton()));
    // The browser keeps no choice of its own: its mark, its count and the grid's list of chosen
    // photos must agree after one tap.
    EXPECT_TRUE(browser->checkButton()->isSelected());
    EXPECT_EQ(browser->sendButton()->sendButton()->currentTitle(), "发送(1)");
    EXPECT_EQ(grid->selectedAssetsArray, std::vector<QVAssetPtr>{grid->assetsArray[1]});
    // Sending from the browser goes to the same delegate as sending from the grid.
    ASSERT_TRUE(driver_.tap(browser->sendButton()->sendButton()));
    driver_.settle();
    ASSERT_EQ(delegate_->sent.size(), 1u);
    EXPECT_EQ(delegate_->sent[0], std::vector<QVAssetPtr>{grid->assetsArray[1]});
}

// Two fingers zoom the photo between the fitted and the largest scale (1.5
// on a phone), switching panning back on as the zoom begins, the photo
// centred while smaller than the page; hiding the controls fades the bars
// (and hides the status bar) until the browser leaves, which shows them
// again at once, so the grid gets its bar back visible.
TEST_F(PickerTest, TheBrowsersPhotoPinchesBetweenItsScalesAndItsControlsHideUntilItLeaves) {
    // The first part drives the zoom with two pinches, each asking for more than the limits allow;
    // the second hides and shows the controls, leaves while they are hidden, and ends with a
    // browser that has no photos.
    auto picker = present(9);
    auto* grid = openAlbum(driver_, picker, "旅行  (4)", 4);
    ASSERT_TRUE(grid);
    auto cell = cellAt(grid, 1);
    ASSERT_TRUE(driver_.tap(CGPointMake(CGRectGetMinX(cell->convertRectToView(cell->bounds(), nullptr)) + 15,
                                        CGRectGetMaxY(cell->convertRectToView(cell->bounds(), nullptr)) - 15)));
    driver_.settle();
    auto browser = std::dynamic_pointer_cast<QVPhotoBrowser>(picker->topViewController());
    ASSERT_TRUE(browser);
    auto page = std::dynamic_pointer_cast<QVBrowserCell>(
        browser->browserCollectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
    ASSERT_TRUE(page);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return page->photoImageView()->image() != nullptr; }));
    driver_.settle();
    auto scroll = page->zoomingScrollView();
    auto photo = page->photoImageView();
    const CGSize image = photo->image()->size();
    const CGFloat fitted = scroll->zoomScale();
    ASSERT_LT(fitted, 1);
    // The pinch below is checked against this number, so the test stops here if the limit differs.
    ASSERT_EQ(scroll->maximumZoomScale(), 1.5);
    scroll->setScrollEnabled(false);  // as a photo opened filling the page has it

    const CGRect shown = photo->convertRectToView(photo->bounds(), nullptr);
    const CGPoint middle = CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown));
    // Spreading the fingers from 40 to 300 multiplies the scale by 7.5; from a fitted 0.3 that
    // would ask for 2.25, and the zoom must stop at 1.5.
    driver_.pinch(middle, 40, 300);
    EXPECT_EQ(scroll->zoomScale(), 1.5);
    EXPECT_NEAR(photo->frame().size.width, image.width * 1.5, 1e-6);
    // The scrollable area must grow with the photo, or its edges could not be reached by panning.
    EXPECT_EQ(scroll->contentSize(), photo->frame().size);
    EXPECT_TRUE(scroll->isScrollEnabled()) << "panning is on once a zoom begins";
    EXPECT_EQ(browser->title(), "2/4") << "a pinch does not page";
    picture("browser-pinched.png");

    // Closing from 300 to 20 divides by 15, and 1.5 / 15 = 0.1 lies below the fitted scale, so the
    // zoom must stop there.
    driver_.pinch(middle, 300, 20);
    EXPECT_EQ(scroll->zoomScale(), fitted);
    const CGRect back = photo->frame();
    // The origin is cut down to whole points: a photo 300 wide on a page of 395 has 47.5 on each
    // side and sits at 47. The division goes through float, as the expected value must be rounded
    // in the same way.
    EXPECT_EQ(back.origin.x, std::floor(float((scroll->bounds().size.width - back.size.width) / 2)));
    EXPECT_EQ(back.origin.y, std::floor(float((scroll->bounds().size.height - back.size.height) / 2)));

    const auto& bar = picker->navigationBar();
    // The frame is kept so that the hidden place, 20 points lower, and the return can both be
    // measured from it.
    const CGRect toolbarShown = browser->toolbar()->frame();
    browser->hideControls();
    driver_.settle();
    EXPECT_TRUE(browser->areControlsHidden());
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(browser->toolbar()->frame(), CGRectOffset(toolbarShown, 0, 20));
    EXPECT_TRUE(browser->prefersStatusBarHidden());
    // The toggle must undo all of it: the bar's alpha, the toolbar's frame and the status bar.
    browser->toggleControls();
    driver_.settle();
    EXPECT_FALSE(browser->areControlsHidden());
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(browser->toolbar()->frame(), toolbarShown);
    EXPECT_FALSE(browser->prefersStatusBarHidden());

    browser->hideControls();
    driver_.settle();
    // The bar belongs to the picker and is shared with the grid, so leaving with it faded out
    // would leave the grid without a visible bar.
    browser->backButtonAction();
    driver_.settle();
    EXPECT_EQ(picker->topViewController().get(), static_cast<UIViewController*>(grid));
    EXPECT_EQ(bar->alpha(), 1) << "the grid's bar is visible again";
    EXPECT_FALSE(browser->prefersStatusBarHidden());

    // Without pages the controls always show.
    auto empty = QVPhotoBrowser::initWithPhotos({}, 0, false);
    // Asking for the view loads it, so the controls exist before they are told to hide.
    empty->view();
    empty->hideControls();
    driver_.settle();
    // With no photos the call to hide has no effect.
    EXPECT_FALSE(empty->areControlsHidden());
}

// The bar is shared by the screens of the picker. The browser has to save the look it finds, put
// on its own, and give the saved one back when it is popped, but not when another screen merely
// covers it.
TEST_F(PickerTest, TheBrowserGivesTheBarItsOwnLookAndPutsTheGridsLookBackWhenPoppedOnly) {
    auto picker = present(9);
    auto* grid = openAlbum(driver_, picker, "旅行  (4)", 4);
    ASSERT_TRUE(grid);
    // The grid's own look, unlike the browser's in every part.
    const auto& bar = picker->navigationBar();
    // Any two different pictures would do; they serve to tell the two background slots apart.
    const auto background = QVImagePickerHelper::imageWithName("photo_check_default");
    const auto compact = QVImagePickerHelper::imageWithName("photo_check_selected");
    ASSERT_TRUE(background && compact);
    const UIColor gridTint = UIColor::colorWithRed(0.2, 0.3, 0.4, 1);
    const UIColor gridBarTint = UIColor::colorWithRed(0.9, 0.8, 0.7, 1);
    // The look is set before the browser opens, because that is when the browser finds it and has
    // to remember it.
    bar->setTintColor(gridTint);
    bar->setBarTintColor(gridBarTint);
    bar->setTranslucent(true);
    bar->setBarStyle(UIBarStyle::Black);
    bar->setBackgroundImage(background, UIBarMetrics::Default);
    bar->setBackgroundImage(compact, UIBarMetrics::Compact);

    auto cell = cellAt(grid, 0);
    // Opens the browser with a tap on the photo, away from its mark.
    ASSERT_TRUE(driver_.tap(CGPointMake(CGRectGetMinX(cell->convertRectToView(cell->bounds(), nullptr)) + 15,
                                        CGRectGetMaxY(cell->convertRectToView(cell->bounds(), nullptr)) - 15)));
    driver_.settle();
    auto browser = std::dynamic_pointer_cast<QVPhotoBrowser>(picker->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_FALSE(picker->isNavigationBarHidden());
    EXPECT_EQ(bar->tintColor(), UIColor::whiteColor());
    // No bar tint at all, which is not the same as a white one.
    EXPECT_FALSE(bar->barTintColor().has_value());
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), nullptr);
    EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Compact), nullptr);

    // Covered by another screen and shown again: the browser's look stays and
    // the saved look is not overwritten by it.
    auto cover = std::make_shared<UIViewController>();
    // Pushing and popping a plain screen makes the browser disappear and appear again. A browser
    // that saved the look at each appearance would now store its own white tint as the grid's.
    picker->pushViewController(cover, false);
    driver_.settle();
    picker->popViewControllerAnimated(false);
    driver_.settle();
    EXPECT_EQ(bar->tintColor(), UIColor::whiteColor());

    // Back to the grid: its look is whole again.
    ASSERT_TRUE(driver_.tap(browser->navigationItem()->leftBarButtonItem()->customView()));
    // Each part of the look is checked on its own below, so one that is not put back shows by
    // itself.
    driver_.settle();
    EXPECT_EQ(picker->topViewController().get(), static_cast<UIViewController*>(grid));
    EXPECT_EQ(bar->tintColor(), gridTint);
    EXPECT_EQ(bar->barTintColor(), std::optional<UIColor>(gridBarTint));
    EXPECT_TRUE(bar->isTranslucent());
    EXPECT_EQ(bar->barStyle(), UIBarStyle::Black);
    // Compared by pointer: the very pictures set above must be back, each in its own slot.
    EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), background);
    EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Compact), compact);
}

TEST_F(PickerTest, SendingFromTheBrowserWithNothingChosenSendsThePhotoOnScreen) {
    // A grid without an album loads no photos of its own; the test gives it two by hand.
    auto grid = QVImageFlowViewController::initWithAblum(nullptr);
    auto assets = QVImagePickerHelper::fetchImageAssetsViaCollectionResults(
        PHAsset::fetchAssetsWithLocalIdentifiers({"旅行/TRIP_01.JPG", "旅行/TRIP_02.JPG"}, nullptr));
    auto picker = std::make_shared<QVImagePickerController>();
    picker->setImagePickerDelegate(delegate_);
    root_->presentViewController(picker, false);
    // The grid becomes the picker's one screen, so what it sends goes through the picker to the
    // delegate.
    picker->setViewControllers({grid}, false);
    driver_.settle();
    // Filled in after the screen has settled, and with nothing marked as chosen.
    grid->assetsArray = assets;
    grid->maxCount = 9;
    // The list of chosen photos is empty, so the photo passed along, the one on screen, is sent
    // alone.
    grid->sendImagesFromPhotobrowserCurrentAsset(nullptr, assets[1]);
    driver_.settle();
    ASSERT_EQ(delegate_->sent.size(), 1u);
    EXPECT_EQ(delegate_->sent[0], std::vector<QVAssetPtr>{assets[1]});
}

// Pages and cells are reused while scrolling. The first photo is replaced before its picture
// arrives, and that late picture must not end up on the view that now shows the second.
TEST_F(PickerTest, AReusedPageOrCellShowsOnlyThePhotoItShowsNow) {
    const auto assets = QVImagePickerHelper::fetchImageAssetsViaCollectionResults(
        PHAsset::fetchAssetsWithLocalIdentifiers({"100KVPIC/IMG_0002.JPG", "100KVPIC/IMG_0001.JPG"}, nullptr));
    ASSERT_EQ(assets.size(), 2u);  // a tall photo, then a wide one
    auto page = std::make_shared<QVBrowserCell>();
    page->setFrame(CGRectMake(0, 0, 395, 600));
    page->setAsset(assets[0]);
    // No turn of the loop lies between the two calls, so the first request is still open when the
    // second replaces it.
    page->setAsset(assets[1]);  // reused before the first picture came
    EXPECT_FALSE(QVImagePickerHelper::sharedHelper()->kvOperationForIdentifier(assets[0]->assetIdentifier))
        << "the first photo's request was cancelled";
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return page->photoImageView()->image() != nullptr; }));
    driver_.settle();
    // The two photos have different shapes, so the size alone tells which one is shown.
    const CGSize shown = page->photoImageView()->image()->size();
    EXPECT_GT(shown.width, shown.height) << "the wide photo, never the tall one's late picture";

    auto cell = std::make_shared<QVAssetsViewCell>();
    cell->setFrame(CGRectMake(0, 0, 92, 92));
    cell->fillWithAsset(assets[0], false);
    cell->fillWithAsset(assets[1], false);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return cell->imageView()->image() != nullptr; }));
    driver_.settle();
    // The cell shows the picture kept on its asset, and the first asset has none because its
    // picture was not delivered.
    EXPECT_EQ(cell->imageView()->image(), assets[1]->cacheImage);
    EXPECT_FALSE(assets[0]->cacheImage);
}

TEST_F(PickerTest, FetchRequestsFinishOnceAndTheQueueHoldsEight) {
    PHFetchOptions photos;
    photos.mediaType = PHAssetMediaType::Image;
    // The options leave videos out; every photo of the library is in the list.
    const auto assets = QVImagePickerHelper::fetchImageAssetsViaCollectionResults(PHAsset::fetchAssetsWithOptions(&photos));

    // Cancelled before it starts: finished at its start, no request, no call.
    auto operation = QVImageFetchOperation::initWithAsset(assets[0]->asset);
    int calls = 0;
    operation->fetchImageWithTargetSize(CGSizeMake(50, 50), false, [&](const auto&) { ++calls; });
    operation->cancel();
    // A cancelled operation must still become finished when started, since an operation queue
    // waits for that before it lets go of it.
    operation->start();
    EXPECT_TRUE(operation->isFinished());
    // Zero means that no request was handed to the image manager.
    EXPECT_EQ(operation->requestID(), 0);
    EXPECT_EQ(PHImageManager::kvPendingRequestCount(), 0u);

    // Twelve at once: eight run, four wait, every handler exactly once.
    std::map<std::string, int> delivered;
    // The identifier is copied into each handler, as the handlers run long after the loop variable
    // has moved on.
    for (const auto& asset : assets) {
        QVImagePickerHelper::fetchImageWithAsset(asset, CGSizeMake(60, 60),
                                                 [&, id = asset->assetIdentifier](const auto& image) {
                                                     EXPECT_TRUE(image) << id;
                                                     ++delivered[id];
                                                 });
    }
    const auto helper = QVImagePickerHelper::sharedHelper();
    // Counted before the loop runs, so no fetch has finished and made room for a waiting one.
    EXPECT_EQ(helper->kvRunningFetchCount(), 8u);
    EXPECT_EQ(helper->kvWaitingFetchCount(), assets.size() - 8);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return delivered.size() == assets.size(); }));
    // A further settle after the last photo gives a second, unwanted call time to show up in the
    // counts.
    driver_.settle();
    for (const auto& [id, count] : delivered) EXPECT_EQ(count, 1) << id;
    EXPECT_EQ(helper->kvRunningFetchCount(), 0u);

    // The same photo asked twice: the newer request keeps its entry after
    // the first one finished, so it can still be cancelled.
    int firstCalls = 0, secondCalls = 0;
    QVImagePickerHelper::fetchImageWithAsset(assets[0], CGSizeMake(70, 70), [&](const auto&) { ++firstCalls; });
    QVImagePickerHelper::fetchImageWithAsset(assets[0], CGSizeMake(71, 71), [&](const auto&) { ++secondCalls; });
    // The lookup goes by photo, not by size, so two requests for one photo share one entry, and it
    // is the later request that holds it.
    auto newer = helper->kvOperationForIdentifier(assets[0]->assetIdentifier);
    ASSERT_TRUE(newer);
    QVImagePickerHelper::cancelFetchWithAssets(assets[0]);
    driver_.settle();
    EXPECT_TRUE(newer->isCancelled());
    // A cancelled fetch does not call its handler, not even with an empty picture.
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(PickerTest, TheAssetImageManagerRunsAFewAtATimeInTheirOrder) {
    auto manager = LWAssetAsyncImageManager::sharedInstance();
    // One at a time, so the finishing order is the starting order.
    manager->setMaxConcurrentRequestCount(1);
    // Without options the list holds every asset, of which the first five are used.
    const auto assets = PHAsset::fetchAssetsWithOptions(nullptr)->objects();
    std::vector<int> numbers, finishedOrder;
    for (int i = 0; i < 5; ++i) {
        // The number returned here comes back in the answer under the request key, which ties a
        // finished picture to its request. An answer marked as degraded is a preview that a final
        // one follows, so it is not counted.
        numbers.push_back(manager->requestImageForAsset(assets[size_t(i)], CGSizeMake(40, 40),
                                                        PHImageContentMode::AspectFit, nullptr,
                                                        [&finishedOrder](const auto&, const nlohmann::json& info) {
                                                            if (!info.value(PHImageResultIsDegradedKey, false))
                                                                finishedOrder.push_back(info[PHImageResultRequestIDKey]);
                                                        }));
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4}));
    // One request runs and four wait. They have their numbers already, so a waiting request can be
    // named too.
    EXPECT_EQ(manager->currentRequestCount(), 1u);
    EXPECT_EQ(manager->cachedRequestCount(), 4u);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return finishedOrder.size() == 5; }));
    EXPECT_EQ(manager->currentRequestCount(), 0u);
    // The waiting ones started in the order they were asked.
    EXPECT_EQ(finishedOrder, (std::vector<int>{0, 1, 2, 3, 4}));

    // Asset wrappers: identity, the thumbnail's identifier under the request
    // key, the camera tile answering at once.
    auto wrapped = LWAsset::initWihtAsset(assets[0]);
    // The asset is fetched again by its identifier, so two wrappers made separately must be equal
    // and have the same hash.
    auto same = LWAsset::initWihtAsset(PHAsset::fetchAssetsWithLocalIdentifiers({assets[0]->localIdentifier()}, nullptr)->firstObject());
    // Something that is not an asset is accepted and gives an empty identifier and the hash 0.
    auto empty = LWAsset::initWihtAsset(std::make_shared<NSObject>());
    EXPECT_TRUE(wrapped->isEqual(same));
    EXPECT_EQ(wrapped->hash(), same->hash());
    EXPECT_EQ(empty->localIdentifier(), "");
    EXPECT_EQ(empty->hash(), 0u);
    // Two wrappers with no identifier are not equal, although both identifiers are the same empty
    // text.
    EXPECT_FALSE(empty->isEqual(LWAsset::initWihtAsset(std::make_shared<NSObject>())));
    nlohmann::json info;
    // Here the request key holds the asset's identifier, a text, and not the manager's number as
    // above, so a reused cell can check whose picture came.
    wrapped->requestThumbnailImageWithSize(CGSizeMake(30, 30), [&](const auto&, const nlohmann::json& i) { info = i; });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !info.is_null(); }));
    EXPECT_EQ(info[PHImageResultRequestIDKey], assets[0]->localIdentifier());
    bool called = false;
    LWCameraAssetItem camera;
    // The answer comes before the call returns, which is why the flag is checked without running
    // the loop; 0 is returned as there is no request behind it.
    EXPECT_EQ(camera.itemImageWithCompletion([&](const auto&, const auto&) { called = true; }), 0);
    EXPECT_TRUE(called);
    EXPECT_EQ(LWAssetsHelper::assetsFilterFromType(0), LWAssetsFilter::AllAssets);
    // A number other than 1 or 2, here 3, gives all assets, just as 0 does.
    EXPECT_EQ(LWAssetsHelper::assetsFilterFromType(3), LWAssetsFilter::AllAssets);
    EXPECT_EQ(LWAssetsHelper::assetsFilterFromType(1), LWAssetsFilter::AllPhotos);
    EXPECT_EQ(LWAssetsHelper::assetsFilterFromType(2), LWAssetsFilter::AllVideos);
    // A photo bounded by a size comes upright and fitting.
    auto turned = LWAsset::initWihtAsset(PHAsset::fetchAssetsWithLocalIdentifiers({"100KVPIC/IMG_0004.JPG"}, nullptr)->firstObject());
    // The bound holds for the longer side: the picture comes out 1000 wide and, at its shape of 4
    // to 3, 750 high.
    auto bounded = imageWithSize(*turned, 1000);
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->pixelWidth(), 1000);
    EXPECT_EQ(bounded->pixelHeight(), 750);

    auto cache = LWAssetPickerCache::shareAssetPickerCache();
    // Five more than the cache holds, so the first key stored must have been dropped.
    for (int i = 0; i < 45; ++i) cache->setObjectForKey(bounded, "key" + std::to_string(i));
    EXPECT_EQ(cache->count(), 40u);
    EXPECT_FALSE(cache->objectForKey("key0"));
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    // The memory warning empties the cache while it is being posted; the loop is not run in
    // between.
    EXPECT_EQ(cache->count(), 0u);
}

// Saves a picture, checks the answer and its thread, then opens a picker to see that the picture
// has joined the camera roll. Two calls that cannot save anything follow.
TEST_F(PickerTest, ASavedPictureIsFoundInTheLibrary) {
    auto image = UIImage::imageWithContentsOfFile(KVPhotoLibrary::libraryPath() + "/旅行/TRIP_03.JPG");
    ASSERT_TRUE(image);
    PHFetchResultPtr<PHAsset> saved;
    bool onMain = false, done = false;
    // The test runs on the main thread, so its own id is what the completion's thread is compared
    // with.
    const auto main = std::this_thread::get_id();
    jq_saveImagesToPhotoLibrary({image}, [&](const PHFetchResultPtr<PHAsset>& assets, const NSErrorPtr& error) {
        EXPECT_FALSE(error);
        saved = assets;
        onMain = std::this_thread::get_id() == main;
        done = true;
    });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }));
    ASSERT_TRUE(saved);
    // One picture given, one asset returned, so a caller can go on with what was saved.
    ASSERT_EQ(saved->count(), 1u);
    EXPECT_TRUE(onMain);

    auto picker = present(9);
    // The saved picture adds one to the twelve of the camera roll.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("相机胶卷  (13)") != nullptr; }));
    ASSERT_TRUE(driver_.tapText("相机胶卷  (13)"));
    auto* grid = gridOf(picker);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return grid->assetsArray.size() == 13; }));
    // The grid runs from oldest to newest, and the identifier returned by the save is the one the
    // grid shows.
    EXPECT_EQ(grid->assetsArray.back()->assetIdentifier, saved->firstObject()->localIdentifier())
        << "the newest photo is the last one";

    // A file that cannot be read, and no URL at all.
    NSErrorPtr failure;
    bool failed = false;
    // A file that does not exist still gets its completion, with no assets and with an error.
    jq_saveImageFilesToPhotoLibrary({"/nowhere/picture.jpg"}, [&](const PHFetchResultPtr<PHAsset>& assets, const NSErrorPtr& error) {
        EXPECT_FALSE(assets);
        failure = error;
        failed = true;
    });
    // The wait is for the call itself and not for the error, so a completion without an error
    // fails the next check and does not look like a time-out.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return failed; }));
    EXPECT_TRUE(failure);
    bool videoCalled = false;
    // A missing address ends the call without a completion, so a caller must not count on being
    // called back.
    jq_saveVideoToPhotoLibrary(nullptr, [&](const auto&, const auto&) { videoCalled = true; });
    driver_.settle();
    EXPECT_FALSE(videoCalled);
}

TEST_F(PickerTest, WithoutPermissionTheListIsEmptyWithTheTipUntilAccessComesBack) {
    // Denied before the picker opens, so the list never gets to read the library in this state.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    auto picker = present(9);
    auto list = std::dynamic_pointer_cast<QVAlbumTableViewController>(picker->topViewController());
    ASSERT_TRUE(list);
    // The tip is the table's background view, so its appearance is the sign that the list has
    // dealt with the refusal.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return list->tableView()->backgroundView() != nullptr; }));
    driver_.settle();
    EXPECT_TRUE(list->albumArray.empty());
    EXPECT_TRUE(driver_.findByTextContaining("设置-隐私-照片"));
    picture("album-list-denied.png");

    // Granted in the settings: back in the app, the albums come.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
    // Changing the status alone tells the screen nothing here; the list asks again when the app
    // becomes active.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return list->albumArray.size() == 2; }));
    // The tip must go when there are albums, or it would stay behind the rows.
    EXPECT_FALSE(list->tableView()->backgroundView());
}

// A screen whose own status bar style differs from the app-wide one.
class StyledRoot : public UIViewController {
public:
    explicit StyledRoot(UIStatusBarStyle style) : style_(style) {}
    UIStatusBarStyle preferredStatusBarStyle() const override { return style_; }

private:
    UIStatusBarStyle style_;
};

// The picker sets a status bar style for the whole app while it shows, and on closing has to put
// back the app-wide style it found, not the one the screen below prefers.
TEST_F(PickerTest, ClosingThePickerPutsBackTheAppWideStatusBarStyleItFound) {
    struct Case {
        // The two styles differ in each case, so a picker that put back the screen's style would
        // be caught.
        UIStatusBarStyle appWide;
        UIStatusBarStyle screenPrefers;
        const char* record;
    } cases[] = {
        {UIStatusBarStyle::LightContent, UIStatusBarStyle::DarkContent, "light app-wide under a dark screen"},
        {UIStatusBarStyle::DarkContent, UIStatusBarStyle::LightContent, "dark app-wide under a light screen"},
        {UIStatusBarStyle::Default, UIStatusBarStyle::LightContent, "the default app-wide under a light screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        root_ = std::make_shared<StyledRoot>(c.screenPrefers);
        window_->setRootViewController(root_);
        driver_.settle();
        // Set after the new root has settled, right before the picker opens and finds it.
        UIApplication::setStatusBarStyle(c.appWide);
        {
            auto picker = present(9);
            EXPECT_EQ(UIApplication::kvApplicationStatusBarStyle(), UIStatusBarStyle::DarkContent) << "while it shows";
            // A weak pointer watches the picker without keeping it alive; the test's own reference
            // is dropped below, or the picker could not go.
            std::weak_ptr<QVImagePickerController> gone = picker;
            picker->dismissViewControllerAnimated(false);
            picker.reset();
            driver_.settle();
            // The style is read after the picker is gone, so nothing it does on its way out can
            // come later.
            ASSERT_TRUE(KVTestDriver::runUntil([&] { return gone.expired(); })) << "the closed picker is released";
        }
        EXPECT_EQ(UIApplication::kvApplicationStatusBarStyle(), c.appWide);
    }
}

// Three ways of losing photos: the album's folder vanishes under an open grid, a cell is asked for
// a deleted file, and a picker opens on a remembered album while access is denied. Each must end
// in an empty or placeholder state.
TEST_F(PickerTest, AnAlbumDeletedOrAccessRevokedWhileShownLeavesAnEmptyGrid) {
    auto picker = present(9);
    auto* grid = openAlbum(driver_, picker, "旅行  (4)", 4);
    ASSERT_TRUE(grid);
    // One photo is chosen first, so there is a choice that has to be dropped with the album.
    ASSERT_TRUE(driver_.tap(cellAt(grid, 1)->checkButton()));

    // The asset is kept for its creation date, which is needed after the grid has let go of its
    // photos.
    const auto trip = grid->assetsArray[0]->asset;
    fs::remove_all(fs::path(KVPhotoLibrary::libraryPath()) / "旅行");
    // Removing the folder alone tells no one; this announces the change that makes the grid read
    // its album again.
    PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
    // The grid reads its album again: nothing left, the choice dropped.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return grid->assetsArray.empty(); }));
    driver_.settle();
    EXPECT_TRUE(grid->selectedAssetsArray.empty());
    EXPECT_FALSE(grid->sendButton()->sendButton()->isEnabled());
    // The collection view must agree with the emptied list, or it would ask for cells of photos
    // that are gone.
    EXPECT_EQ(grid->imageFlowCollectionView()->numberOfItemsInSection(0), 0);

    // A picture asked for a file deleted under it is the placeholder.
    auto cell = std::make_shared<QVAssetsViewCell>();
    // An asset built by hand, with the path of a file that no longer exists, reaches the failing
    // fetch directly.
    auto gone = QVAsset::assetWithPHAsset(std::make_shared<PHAsset>("旅行/TRIP_01.JPG", KVPhotoLibrary::libraryPath() + "/旅行/TRIP_01.JPG",
                                                                   PHAssetMediaType::Image, 1024, 768, trip->creationDate()));
    cell->fillWithAsset(gone, false);
    ASSERT_TRUE(KVTestDriver::runUntil([&] {
        // The placeholder is recognised as the same picture object, not by its size.
        return cell->imageView()->image() == QVImagePickerHelper::imageWithName("assets_placeholder_picture");
    }));

    // The stored album is gone: a picker opened on it shows an empty grid.
    QVImagePickerHelper::saveAblumIdentifier("旅行");
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    // The first picker is closed before the next one is presented from the same root screen.
    picker->dismissViewControllerAnimated(false);
    driver_.settle();
    auto again = present(9);
    auto* empty = gridOf(again);
    ASSERT_TRUE(empty);
    // The grid has an album object even when the stored one cannot be found, so the wait ends and
    // the empty state can be checked.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return empty->album != nullptr; }));
    driver_.settle();
    EXPECT_TRUE(empty->assetsArray.empty());
    EXPECT_EQ(empty->title(), "");
    // Finding nothing must also stop the spinner, or the screen would seem to be loading for good.
    EXPECT_FALSE(empty->indicatorView()->isAnimating());
}

}  // namespace
