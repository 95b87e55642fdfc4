// The drawn pictures where their screens show them, from the built app
// bundle: the loading view's empty and error pages each show their picture
// above the text, and the queueing card's white caption reads on its
// animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Foundation/NSBundle.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "JQUI/Feedback/JQQueuingLoadingView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"

namespace {

class BundlePictureScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        NSBundle::setMainBundlePath(KV_APP_BUNDLE_DIR);
    }
    void TearDown() override {
        NSBundle::setMainBundlePath("");
        KVTestDriver::resetUIState();
    }
    KVTestDriver driver;
};

TEST_F(BundlePictureScreensTest, EmptyAndErrorPagesShowTheirPictures) {
    ASSERT_TRUE(std::filesystem::is_directory(KV_APP_BUNDLE_DIR));
    for (const auto state : {JQLoadingViewStateEmpty, JQLoadingViewStateServerBusy, JQLoadingViewStateNetworkError,
                             JQLoadingViewStateLongQueue}) {
        auto page = JQLoadingView::create(CGRectMake(0, 0, 375, 600));
        page->setBackgroundColor(UIColor::whiteColor());
        page->setState(state);
        page->layoutIfNeeded();
        const auto image = page->errorImageView()->image();
        ASSERT_TRUE(image) << "state " << state;
        EXPECT_EQ(image->size(), CGSizeMake(124, 124)) << "state " << state;
        // Drawn where the page shows it: something other than the white ground
        // at the picture's middle.
        const CGRect frame = page->errorImageView()->convertRectToView(page->errorImageView()->bounds(), page.get());
        auto pixels = KVRenderViewToContext(page, 2);
        const KVRGBA middle = pixels->pixelAtPoint(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
        EXPECT_FALSE(middle.r == 255 && middle.g == 255 && middle.b == 255) << "state " << state;
        page->stopAnimating();
    }
}

TEST_F(BundlePictureScreensTest, TheQueueingCardsCaptionReadsOnItsAnimation) {
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto queue = std::make_shared<JQQueuingLoadingView>(holder->bounds());
    holder->addSubview(queue);
    queue->label()->setText("前方排队人数较多");
    queue->layoutIfNeeded();
    ASSERT_TRUE(queue->loadingView()->image()) << "the card's animation";
    EXPECT_GT(queue->loadingView()->image()->kvFrameCount(), 1u);
    // On the caption's line, inside the card, the ground is dark enough for
    // white text (the card's own background is white).
    const UILabel& label = *queue->label();
    const CGRect caption = label.convertRectToView(label.bounds(), holder.get());
    const CGRect card = queue->containerView()->convertRectToView(queue->containerView()->bounds(), holder.get());
    auto pixels = KVRenderViewToContext(holder, 2);
    const KVRGBA behind = pixels->pixelAtPoint(CGPointMake(CGRectGetMinX(card) + 6, CGRectGetMidY(caption)));
    EXPECT_LT(0.299 * behind.r + 0.587 * behind.g + 0.114 * behind.b, 170)
        << "caption ground " << int(behind.r) << "," << int(behind.g) << "," << int(behind.b);
}

}  // namespace
