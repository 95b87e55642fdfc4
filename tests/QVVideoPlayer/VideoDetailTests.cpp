/*
 * Opens the video detail page through its route and checks its texts, layout, playback and like
 * control against a local server. The open helper pushes the page and waits until the player item
 * has loaded or failed, so a test starts from a settled state. Likes are judged from both ends:
 * the request bodies the server recorded, and the state, count and views the page shows after the
 * answer.
 */
#include "JQRouter/JQRouter.h"
#include "QVVideoPlayer/QVVideoLikeRequest.h"
#include "QVVideoPlayer/QVVideoPlayViewController.h"
#include "UIKit/KVViewRenderer.h"
#include "VideoTestSupport.h"

namespace {

using videotest::env;

class VideoDetailTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // The server is shared by the whole program, so it is reset first and the videos are put
        // on it afterwards.
        env().server().reset();
        KVBrandVideos::install(env().server());
        kvtest::resetMemberState(env());
        kvtest::logInMember({.userId = "u-video", .token = "video-member-1", .mobile = "13812345678"});
        openRoutedWindow({"videodetail"});
        driver.runUntilIdle();
    }
    void TearDown() override {
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // Opens the page with these route parameters (the video unless told).
    std::shared_ptr<QVVideoPlayViewController> open(nlohmann::json params) {
        // The address is filled in only when the key is absent. An empty one given on purpose
        // stays empty, which is how a page without a video is opened.
        if (!params.contains("url")) params["url"] = KVBrandVideos::url(env().server(), "clip.mp4");
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://videodetail", params);
        driver.settle(1);
        auto page = topScreen<QVVideoPlayViewController>();
        // A null page is returned as it is, for the caller to assert on. The wait ends at Failed
        // as well as at ReadyToPlay, so a video that cannot load is let through too.
        if (page) kvtest::awaitAnswer([&] {
                return page->videoPlayer()->playerItem()->status() != AVPlayerItemStatus::Unknown;
            });
        driver.settle(0.2);
        return page;
    }
    std::vector<nlohmann::json> likeCalls() const {
        std::vector<nlohmann::json> bodies;
        for (const auto& r : env().server().requests(KVServerHost::API, kQVVideoLikePath)) bodies.push_back(r.json());
        return bodies;
    }
    void tapLike(const std::shared_ptr<QVVideoPlayViewController>& page) {
        const size_t before = likeCalls().size();
        // A liked page hides the plain icon and shows the animation in its place, so the tap goes
        // to whichever is visible. The cast gives the two branches a common type.
        driver.tap(page->isLiked() ? std::static_pointer_cast<UIView>(page->animateView()) : page->likeImageView());
        kvtest::awaitAnswer([&] { return likeCalls().size() > before; });
        // The server has the request by now, but the page may not have handled the answer yet;
        // this leaves it time to do so.
        driver.settle(0.5);
    }

    KVTestDriver driver;
};

TEST_F(VideoDetailTest, PlaysTheVideoUnderItsTextsAndSeeksAndPauses) {
    auto page = open({{"des", "A long look at the making of the new season's coat, in three acts."},
                      {"title", "Behind the seams"},
                      {"navigationTitle", "Video"},
                      {"praiseCount", "1.2k"},
                      {"status", "0"},
                      {"articleId", "A-1"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "Video");
    EXPECT_EQ(page->view()->backgroundColor(), UIColor::blackColor());
    auto player = page->videoPlayer();
    EXPECT_EQ(player->frame(), page->view()->bounds());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(driver.isVisible(*page->titleLabel()));
    EXPECT_EQ(page->titleLabel()->text(), "Behind the seams");
    EXPECT_EQ(page->descLabel()->attributedText()->string(), "A long look at the making of the new season's coat, in three acts.");
    EXPECT_EQ(page->likeLabel()->text(), "1.2k");  // the route's text, as given

    // Layout: the description 80 pt above the safe bottom, the title 13 pt
    // above it, the count's right edge 20 pt from the side.
    const CGFloat W = page->view()->bounds().size.width, H = page->view()->bounds().size.height;
    const CGFloat B = page->view()->safeAreaInsets().bottom;
    // With a height of 812 and a bottom inset of 34, the description would end at y = 698 and the
    // count at y = 523. The title hangs on the description's top edge, so a longer description
    // pushes it up.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(page->descLabel()->frame()), H - (B + 80));
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(page->titleLabel()->frame()), page->descLabel()->frame().origin.y - 13);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(page->likeLabel()->frame()), W - 20);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(page->likeLabel()->frame()), H - 255 - B);
    EXPECT_DOUBLE_EQ(page->likeImageView()->frame().origin.x, page->likeLabel()->frame().origin.x - 32);

    // Compared as a difference, because the video has already been playing while open let the page
    // settle.
    const double before = CMTimeGetSeconds(player->avPlayer()->currentTime());
    driver.advance(2.0);
    EXPECT_NEAR(CMTimeGetSeconds(player->avPlayer()->currentTime()) - before, 2.0, 0.05);
    EXPECT_TRUE(driver.renderScreenToPNG((kvtest::pictureDir("QVVideoPlayer") / "video-detail.png").string()));

    // Seek by the slider's release, then pause with a tap on the picture.
    player->sliderSliderTouchDown();
    player->slider()->setValue(0.5);
    player->sliderValueChanged();
    player->updateProgress();
    kvtest::awaitAnswer([&] { return !player->isDragging(); });
    // Half of the 8 s clip is 4.0 s, and at 25 frames a second that is frame 100. The drag has to
    // be over first, as it lasts until the seek is done.
    EXPECT_NEAR(CMTimeGetSeconds(player->avPlayer()->currentTime()), 4.0, 0.01);
    EXPECT_EQ(KVTestPatternFrameNumber(player->playerLayer()->kvShownImage()), 100);
    driver.tap(CGPointMake(W / 2, H / 2));
    driver.settle(0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->playButton()->alpha(), 1);
    EXPECT_TRUE(driver.renderScreenToPNG((kvtest::pictureDir("QVVideoPlayer") / "video-detail-paused.png").string()));

    // Closing the page ends the video.
    std::weak_ptr<QVVideoPlayer> weakPlayer = player;
    // The test gives up its own references, the player here and the page after the pop, so that
    // the weak pointer stays alive only if something else still holds the video.
    player.reset();
    nav->popViewControllerAnimated(false);
    page.reset();
    driver.settle(1);
    EXPECT_TRUE(weakPlayer.expired());
}

TEST_F(VideoDetailTest, ALikeChangesStateAndCountOnlyFromTheAnswer) {
    // Server and route start from the same count. 9998 leaves room for one like, since 9999 is the
    // last count shown as a plain number.
    KVBrandVideos::setPraise(env().server(), "A-1", 9998, false);
    auto page = open({{"praiseCount", "9998"}, {"status", ""}, {"articleId", "A-1"}});
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isLiked());
    EXPECT_TRUE(driver.isVisible(*page->likeImageView()));
    EXPECT_FALSE(driver.isVisible(*page->animateView()));

    tapLike(page);
    ASSERT_EQ(likeCalls().size(), 1u);
    // The whole body is compared, so an extra field would fail too. Status 1 asks for the like and
    // 0 takes it back.
    EXPECT_EQ(likeCalls()[0], (nlohmann::json{{"articleId", "A-1"}, {"status", 1}}));
    EXPECT_TRUE(page->isLiked());
    EXPECT_EQ(page->likeLabel()->text(), "9999");
    EXPECT_TRUE(driver.isVisible(*page->animateView()));
    EXPECT_FALSE(driver.isVisible(*page->likeImageView()));

    tapLike(page);  // take it back
    EXPECT_EQ(likeCalls()[1]["status"], 0);
    EXPECT_FALSE(page->isLiked());
    EXPECT_EQ(page->likeLabel()->text(), "9998");

    // A failure toasts and changes nothing.
    env().server().setFault(KVServerHost::API, "POST", kQVVideoLikePath, KVServerFault{.httpStatus = 500});
    tapLike(page);
    EXPECT_TRUE(driver.findByText("您的网络异常，请稍后再试"));
    EXPECT_FALSE(page->isLiked());
    EXPECT_EQ(page->likeLabel()->text(), "9998");
}

// The liked state plays the bundle's like animation once through: what it
// draws changes from frame to frame while it plays, then it rests on its last
// frame (the heart in the middle); taking the like back hides and rewinds it.
TEST_F(VideoDetailTest, ALikePlaysTheAnimationOnceAndRestsOnItsLastFrame) {
    KVBrandVideos::setPraise(env().server(), "A-3", 5, false);
    auto page = open({{"praiseCount", "5"}, {"status", "0"}, {"articleId", "A-3"}});
    ASSERT_TRUE(page);
    const auto animation = page->animateView();
    ASSERT_TRUE(animation->hasAnimation()) << "the bundle's like_animation";
    ASSERT_GT(animation->frameCount(), 10u);
    EXPECT_FALSE(animation->isAnimationPlaying());

    // Tapped directly and not through tapLike, whose half second of settling would carry the
    // animation past the first frame that is checked below.
    driver.tap(page->likeImageView());
    ASSERT_TRUE(kvtest::awaitAnswer([&] { return page->isLiked(); }));
    ASSERT_TRUE(driver.isVisible(*animation));
    EXPECT_TRUE(animation->isAnimationPlaying());
    EXPECT_EQ(animation->currentFrame(), 0u);

    // What the view draws, pixel by pixel, and how much of it is red.
    const auto drawn = [&] {
        auto context = KVRenderViewToContext(animation, 2);
        std::vector<uint8_t> pixels;
        size_t red = 0;
        for (size_t y = 0; y < context->pixelHeight(); ++y)
            for (size_t x = 0; x < context->pixelWidth(); ++x) {
                const KVRGBA p = context->pixelAt(x, y);
                pixels.insert(pixels.end(), {p.r, p.g, p.b, p.a});
                // Adds one for a pixel that is more than half opaque, strong in red and weak in
                // green: (230, 60, 70, 255) counts, while a pale (230, 200, 200, 255) does not.
                red += p.a > 128 && p.r > 180 && p.g < 120;
            }
        return std::make_pair(pixels, red);
    };
    std::vector<std::vector<uint8_t>> frames{drawn().first};
    std::vector<size_t> shown{animation->currentFrame()};
    // Four steps of a fifth end at 4/5 of the animation, where it must still be playing. The two
    // steps after the loop bring it to 6/5, past its end. For a 1 s animation that is 0.8 s and
    // 1.2 s.
    const double step = animation->duration() / 5;
    for (int i = 0; i < 4; ++i) {
        driver.advance(step);
        shown.push_back(animation->currentFrame());
        frames.push_back(drawn().first);
        EXPECT_GT(shown.back(), shown[shown.size() - 2]) << "frame " << i;
        EXPECT_NE(frames.back(), frames[frames.size() - 2]) << "the picture did not change at step " << i;
    }
    EXPECT_TRUE(animation->isAnimationPlaying());

    driver.advance(step * 2);
    EXPECT_FALSE(animation->isAnimationPlaying()) << "it plays once";
    EXPECT_EQ(animation->currentFrame(), animation->frameCount() - 1);
    const auto [last, red] = drawn();
    EXPECT_GT(red, 100u) << "the heart at rest";
    // One more full length: an animation that looped would now be a fifth into its third run and
    // would draw something else.
    driver.advance(animation->duration());
    EXPECT_EQ(drawn().first, last) << "the last frame stays";
    EXPECT_TRUE(driver.isVisible(*animation));
    driver.renderScreenToPNG((kvtest::pictureDir("QVVideoPlayer") / "video-liked.png").string());

    tapLike(page);
    EXPECT_FALSE(page->isLiked());
    EXPECT_FALSE(driver.isVisible(*animation));
    EXPECT_FALSE(animation->isAnimationPlaying());
    EXPECT_EQ(animation->currentFrame(), 0u);
}

TEST_F(VideoDetailTest, ARouteStatusOfTwoIsLikedAndNoArticleMeansNoControl) {
    auto page = open({{"praiseCount", "12"}, {"status", "2"}, {"articleId", "A-2"}});
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isLiked());
    EXPECT_TRUE(driver.isVisible(*page->animateView()));
    // The liked state came from the route alone, so the server is brought to the same state before
    // the tap; its answer is then 11.
    KVBrandVideos::setPraise(env().server(), "A-2", 12, true);
    tapLike(page);
    EXPECT_EQ(likeCalls().back()["status"], 0);
    EXPECT_EQ(page->likeLabel()->text(), "11");
    nav->popViewControllerAnimated(false);
    driver.settle(1);

    // Neither status nor articleId is given: both like views stay hidden, while the count is still
    // shown.
    auto bare = open({{"praiseCount", "7"}});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(driver.isVisible(*bare->likeImageView()));
    EXPECT_FALSE(driver.isVisible(*bare->animateView()));
    EXPECT_TRUE(driver.isVisible(*bare->likeLabel()));
    EXPECT_EQ(bare->likeLabel()->text(), "7");
    nav->popViewControllerAnimated(false);
    driver.settle(1);

    // Without an address the page still shows its player, paused in the failed state.
    auto silent = open({{"url", ""}, {"title", "No video"}});
    ASSERT_TRUE(silent);
    kvtest::awaitAnswer([&] { return silent->videoPlayer()->playerItem()->status() != AVPlayerItemStatus::Unknown; });
    EXPECT_EQ(silent->videoPlayer()->playerItem()->status(), AVPlayerItemStatus::Failed);
    EXPECT_FALSE(silent->videoPlayer()->isPlaying());
    EXPECT_EQ(silent->titleLabel()->text(), "No video");
}

TEST_F(VideoDetailTest, LikeCountsFromTenThousandShowInWan) {
    struct Case {
        int64_t count;
        const char* text;
    } cases[] = {{0, "0"}, {9999, "9999"}, {10000, "1.00万"}, {56789, "5.68万"}, {123456789, "12345.68万"}};
    // From 10000 on the count is divided by 10000 and rounded to two decimals, not cut: 56789
    // gives 5.6789 and shows as 5.68. The largest case shows that no bigger unit follows.
    for (const auto& c : cases) EXPECT_EQ(QVVideoPlayViewController::formattedLikes(c.count), c.text) << c.count;
}

}  // namespace
