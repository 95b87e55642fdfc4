/*
 * Turns a route's parameters into the video page and sends its likes. receiveRoute copies the
 * parameters into string members, and showRoute carries them into views that the accessors create
 * on first use. viewDidLoad adds the views and then calls showRoute, so parameters that come
 * before loading wait in the members, while later ones are shown at once. A tap on either like
 * view runs praiseEvent, whose answer rewrites the like state and count and goes through
 * updatePraiseView, which also asks for a new layout.
 */
#include "QVVideoPlayer/QVVideoPlayViewController.h"

#include <cstdio>

#include "Graphics/NSParagraphStyle.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
#include "JQFoundation/JQJSONField.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVVideoPlayer/QVVideoLikeRequest.h"
#include "QVVideoPlayer/QVVideoPlayerImages.h"
#include "UIKit/UIDevice.h"

OBJC_REGISTER(QVVideoPlayViewController);
LW_EXPORT_ROUTE(QVVideoPlayViewController);
JQ_EXPORT_URL_PATH(QVVideoPlayViewController);

std::shared_ptr<LWControllerRouterConfig> QVVideoPlayViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVVideoPlayViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast gives null for another type instead of throwing, so parameters
    // that are not a JSON object leave the page as it was.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    const auto field = [&](const char* key) { return jqfield::textOrNumber(*params, key); };
    url_ = field("url");
    videoDesc_ = field("des");
    videoTitle_ = field("title");
    navTitle_ = field("navigationTitle");
    likes_ = field("praiseCount");
    likeStates_ = field("status");
    articleId_ = field("articleId");
    // The router may hand the parameters over once the page has loaded.
    if (isViewLoaded()) showRoute();
}

// atoll gives 0 for empty text or text that does not start with a number, so a missing status
// reads as not liked; any nonzero number reads as liked.
bool QVVideoPlayViewController::isLiked() const { return std::atoll(likeStates_.c_str()) != 0; }

// 9999 gives "9999", 10000 gives "1.00万" and 12345 gives "1.23万". Negative counts take the first
// branch and are printed whole.
std::string QVVideoPlayViewController::formattedLikes(int64_t count) {
    char text[64];
    if (count < 10000) std::snprintf(text, sizeof text, "%ld", static_cast<long>(count));
    else std::snprintf(text, sizeof text, "%.2f万", static_cast<double>(static_cast<float>(count) / 10000.0f));
    return text;
}

// The first call fixes both the address and the frame, from url_ and the view's bounds at that
// moment. It does not add the player to the view; showRoute and viewDidAppear do that.
const std::shared_ptr<QVVideoPlayer>& QVVideoPlayViewController::videoPlayer() {
    if (!videoPlayer_) {
        const CGRect b = view()->bounds();
        videoPlayer_ = QVVideoPlayer::initWithFrameURLString(CGRectMake(0, 0, b.size.width, b.size.height), url_);
    }
    return videoPlayer_;
}

const std::shared_ptr<UILabel>& QVVideoPlayViewController::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(UIFont::systemFontOfSizeWeight(16, UIFontWeightMedium));
        titleLabel_->setTextColor(UIColor::whiteColor());
        titleLabel_->setNumberOfLines(1);
    }
    return titleLabel_;
}

const std::shared_ptr<UILabel>& QVVideoPlayViewController::descLabel() {
    if (!descLabel_) {
        descLabel_ = std::make_shared<UILabel>();
        descLabel_->setFont(UIFont::systemFontOfSizeWeight(14, UIFontWeightRegular));
        descLabel_->setTextColor(UIColor::whiteColor());
        descLabel_->setNumberOfLines(4);
    }
    return descLabel_;
}

const std::shared_ptr<UILabel>& QVVideoPlayViewController::likeLabel() {
    if (!likeLabel_) {
        likeLabel_ = std::make_shared<UILabel>();
        likeLabel_->setFont(UIFont::systemFontOfSizeWeight(14, UIFontWeightRegular));
        likeLabel_->setTextColor(UIColor::colorWithRed(0xD2 / 255.0, 0xD2 / 255.0, 0xD2 / 255.0, 1));
    }
    return likeLabel_;
}

const std::shared_ptr<UIImageView>& QVVideoPlayViewController::likeImageView() {
    if (!likeImageView_) {
        likeImageView_ = std::make_shared<UIImageView>(QVVideoPlayerImageNamed("qv_video_unlike"));
        // Image views ignore touches by default, so without this the tap would never arrive.
        likeImageView_->setUserInteractionEnabled(true);
        // The page owns this view and the view's tap block refers back to the page; a strong
        // reference here would close a cycle and keep both alive.
        std::weak_ptr<QVVideoPlayViewController> weakSelf = self_as<QVVideoPlayViewController>();
        addTapActionWithBlock(likeImageView_, [weakSelf](UIGestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->praiseEvent();
        });
    }
    return likeImageView_;
}

const std::shared_ptr<KVKeyframeAnimationView>& QVVideoPlayViewController::animateView() {
    if (!animateView_) {
        animateView_ = KVKeyframeAnimationView::animationNamed("like_animation");
        animateView_->setContentMode(UIViewContentMode::ScaleAspectFit);
        animateView_->setUserInteractionEnabled(true);
        std::weak_ptr<QVVideoPlayViewController> weakSelf = self_as<QVVideoPlayViewController>();
        addTapActionWithBlock(animateView_, [weakSelf](UIGestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->praiseEvent();
        });
    }
    return animateView_;
}

void QVVideoPlayViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    view()->setBackgroundColor(UIColor::blackColor());
    jq_applyClearBgWhiteTitleStyle(*this);
    view()->addSubview(titleLabel());
    view()->addSubview(descLabel());
    view()->addSubview(likeLabel());
    view()->addSubview(likeImageView());
    view()->addSubview(animateView());
    // Comes after the subviews are added, so that inserting the player at index 0 puts it beneath
    // all of them.
    showRoute();
}

void QVVideoPlayViewController::showRoute() {
    setTitle(navTitle_);
    // The player for this address, under everything else; made once the
    // route has given one (a page left without an address gets its player,
    // in the failed state, when it appears).
    if (!url_.empty() && (!videoPlayer_ || shownURL_ != url_)) {
        // The parent view holds its own reference to the player. Resetting the member alone would
        // leave the old video on screen and running.
        if (videoPlayer_) videoPlayer_->removeFromSuperview();
        videoPlayer_.reset();
        // Remembered so that another route with the same address refreshes the texts but leaves
        // the running player alone.
        shownURL_ = url_;
        view()->insertSubviewAtIndex(videoPlayer(), 0);
    }
    titleLabel()->setText(videoTitle_);
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 4;
    paragraph.lineBreakMode = NSLineBreakByTruncatingTail;
    NSAttributes attributes;
    attributes.font = descLabel()->font();
    attributes.foregroundColor = UIColor::whiteColor();
    attributes.paragraphStyle = paragraph;
    descLabel()->setAttributedText(NSAttributedString(videoDesc_, attributes));
    updatePraiseView();
}

void QVVideoPlayViewController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    // Runs at each appearance, hence the check. A player made here for an empty address leaves
    // shownURL_ empty, so an address that arrives later still replaces it.
    if (!videoPlayer_) view()->insertSubviewAtIndex(videoPlayer(), 0);
}

// Places the texts from the bottom up, since the title's position depends on the description's
// height. With H = 800, B = 34, a description 40 high and a title 20 high, the description starts
// at 800 - 114 - 40 = 646 and the title at 646 - 13 - 20 = 613.
void QVVideoPlayViewController::viewDidLayoutSubviews() {
    JQBaseController::viewDidLayoutSubviews();
    const CGFloat W = view()->bounds().size.width, H = view()->bounds().size.height;
    // Safe areas exist from iOS 11 on; atoi reads just the major number, so "13.4" gives 13.
    const CGFloat B = std::atoi(UIDevice::currentDevice()->systemVersion().c_str()) >= 11
                          ? view()->safeAreaInsets().bottom
                          : 0;
    auto& desc = descLabel();
    desc->setFrame(CGRectMake(20, 0, W - 40, 0));
    CGSize fit = desc->sizeThatFits(CGSizeMake(W - 40, CGFLOAT_MAX));
    desc->setFrame(CGRectMake(20, H - (B + 80) - fit.height, W - 40, fit.height));
    auto& title = titleLabel();
    title->sizeToFit();
    const CGFloat titleHeight = title->frame().size.height;
    title->setFrame(CGRectMake(20, desc->frame().origin.y - 13 - titleHeight, W - 40, titleHeight));
    auto& like = likeLabel();
    like->sizeToFit();
    const CGFloat likeWidth = like->frame().size.width;
    like->setFrame(CGRectMake(W - 20 - likeWidth, H - 255 - B - 15, likeWidth, 15));
    // The 8.5 centres the 32-point icon on the 15-point label: (32 - 15) / 2. Both like views
    // share this frame, so swapping them does not move the icon.
    const CGRect icon = CGRectMake(like->frame().origin.x - 32, like->frame().origin.y - 8.5, 32, 32);
    likeImageView()->setFrame(icon);
    animateView()->setFrame(icon);
}

// With an article id exactly one of the two like views is visible; without one both are hidden,
// though the count label is still filled.
void QVVideoPlayViewController::updatePraiseView() {
    likeLabel()->setText(likes_);
    const bool hasArticle = !articleId_.empty();
    const bool liked = isLiked();
    likeImageView()->setHidden(!hasArticle || liked);
    const bool animates = hasArticle && liked;
    animateView()->setHidden(!animates);
    if (animates) animateView()->play();
    else animateView()->stop();
    // A new count can change the label's width, and the icon's position follows from the label's
    // left edge.
    view()->setNeedsLayout();
}

void QVVideoPlayViewController::praiseEvent() {
    if (articleId_.empty()) return;
    auto request = std::make_shared<QVVideoLikeRequest>();
    request->articleId = articleId_;
    // Asks for the opposite of the state last confirmed. Until the answer comes the state is
    // unchanged, so a second tap in between sends the same status again.
    request->status = isLiked() ? 0 : 1;
    std::weak_ptr<QVVideoPlayViewController> weakSelf = self_as<QVVideoPlayViewController>();
    request->startWithSuccess(
        [weakSelf](const auto&, const auto&, const std::any& data) {
            auto self = weakSelf.lock();
            if (!self) return;
            const auto* json = std::any_cast<nlohmann::json>(&data);
            if (!json || !json->is_object()) {
                showToastWithText(self->view(), kNetworkErrorMessage);
                return;
            }
            // Takes the state from the answer, not from the status that was sent, so the page
            // follows the server if the two differ.
            self->likeStates_ = std::to_string(jqfield::integer(*json, "status"));
            // From here on the count is formatted: a route's "12345" may have been shown as it
            // came, but the same number in an answer becomes "1.23万".
            self->likes_ = formattedLikes(jqfield::integer(*json, "praiseCount"));
            self->updatePraiseView();
        },
        [weakSelf](const auto&, const NSErrorPtr&) {
            if (auto self = weakSelf.lock()) showToastWithText(self->view(), kNetworkErrorMessage);
        });
}
