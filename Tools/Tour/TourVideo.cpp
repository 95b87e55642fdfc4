// The video page: opened by its route with the CDN's clip, as a feed's link
// would open it; the video plays through the local caching proxy, is seen
// mid-play, liked, and paused with a tap on the picture.
#include "Tour.h"

#include "JQRouter/JQRouter.h"
#include "QVVideoPlayer/QVVideoPlayViewController.h"

namespace {

// The page on screen: the controller whose view holds the player.
std::shared_ptr<QVVideoPlayViewController> videoPage(Tour& tour) {
    // Goes from the player to the view holding it, whose next responder is the controller when
    // that view is the controller's root. A player nested one view deeper would therefore not be
    // found, and the result is null.
    auto player = tour.driver.findFirst<QVVideoPlayer>();
    auto host = player ? player->superview() : nullptr;
    return host ? std::dynamic_pointer_cast<QVVideoPlayViewController>(host->nextResponder()) : nullptr;
}

void video(Tour& tour) {
    // Checked before anything is pushed, so this early return has no page to leave.
    const auto cdn = tour.serverBase("cdn");
    if (!cdn) {
        tour.fail("video", "the server's URL file names no CDN host");
        return;
    }
    tour.step("the video page of an article, opened by its route");
    JQRouter::instance()->pushViewControllerByUrl(
        "zuderezado://videodetail", {{"url", *cdn + "/video/clip.mp4"},
                                     {"title", "Behind the seams"},
                                     {"des", "How the season's coat is cut, stitched and finished, in eight seconds."},
                                     {"navigationTitle", "视频"},
                                     {"praiseCount", "0"},
                                     {"status", "0"},
                                     {"articleId", "tour-article-1"}});
    std::shared_ptr<QVVideoPlayViewController> page;
    // The page is looked up afresh on every try, because the push may not have put it on screen
    // yet. Any status but Unknown ends the wait, so a clip that fails to load gets its own message
    // below instead of running into the timeout.
    if (!tour.waitFor([&] {
            page = videoPage(tour);
            return page && page->videoPlayer()->playerItem()->status() != AVPlayerItemStatus::Unknown;
        }, 15)) {
        tour.fail("video", "the video page did not open");
        tour.backToTabBar();
        return;
    }
    if (page->videoPlayer()->playerItem()->status() != AVPlayerItemStatus::ReadyToPlay) {
        const auto error = page->videoPlayer()->playerItem()->error();
        tour.fail("video", "the video did not load: " + (error ? error->localizedDescription() : std::string("no reason")));
        tour.screen("video-detail-error");
        tour.backToTabBar();
        return;
    }
    // Playback has to move on before the picture, or the clock and slider would still be near
    // their start.
    tour.wait(2.5);
    tour.step("mid-play: the picture, the clock and the slider moving, the texts over it");
    tour.screen("video-detail");

    tour.step("liking the video");
    tour.driver.tap(page->likeImageView());
    tour.waitFor([&] { return page->isLiked(); }, 10);
    tour.wait(0.5);
    // The wait's own result is dropped; the state is read again here, after the extra half second,
    // and that decides.
    if (!page->isLiked()) tour.fail("video", tour.why("the like was not taken"));
    tour.screen("video-detail-liked");

    tour.step("a tap on the picture pauses it");
    const CGRect bounds = page->view()->bounds();
    // Centred across and a third of the way down: a view of 300 by 600 is tapped at (150, 200).
    tour.driver.tap(CGPointMake(bounds.size.width / 2, bounds.size.height / 3));
    tour.wait(0.5);
    if (page->videoPlayer()->isPlaying()) tour.fail("video", "the tap did not pause the video");
    tour.screen("video-detail-paused");
    // The cast drops the fraction, so a position of 6.8 seconds is reported as 6.
    tour.summary.push_back("video: played to " +
                           QVVideoPlayer::toHHMMSS(static_cast<unsigned long>(
                               CMTimeGetSeconds(page->videoPlayer()->avPlayer()->currentTime()))) +
                           ", likes \"" + page->likes() + "\"");
    // Gives up this function's hold on the controller before the page is left, so it does not
    // outlive its screen on account of the tour. Everything read from the page has to come before
    // this.
    page.reset();
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(750, "video", video);
