// The video page, opened by "zuderezado://videodetail" with the video's data
// as route parameters: the player over the whole screen, the title and
// description over the picture, and a like control with its count. A like is
// one request; the state and the count change only from its answer (the
// count keeps the route's text until then), and a failed answer toasts
// "您的网络异常，请稍后再试" and changes nothing. Without an article id there
// is no like control. The video keeps playing while the page is covered and
// ends with the page.
//
// The liked state is the main bundle's keyframe animation "like_animation"
// (a JSON resource the build writes), played once through each time the
// liked state is shown and then resting on its last frame.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "Media/KVKeyframeAnimationView.h"
#include "QVVideoPlayer/QVVideoPlayer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVVideoPlayViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVVideoPlayViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://videodetail";
    static constexpr const char* kNetworkErrorMessage = "您的网络异常，请稍后再试";

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void updatePraiseView();
    void praiseEvent();
    // "%ld" below 10000, else "%.2f万" of n / 10000 in single precision.
    static std::string formattedLikes(int64_t count);

    const std::string& url() const { return url_; }
    const std::string& likes() const { return likes_; }
    const std::string& likeStates() const { return likeStates_; }
    const std::string& articleId() const { return articleId_; }
    bool isLiked() const;
    const std::shared_ptr<QVVideoPlayer>& videoPlayer();
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UILabel>& descLabel();
    const std::shared_ptr<UILabel>& likeLabel();
    const std::shared_ptr<UIImageView>& likeImageView();
    const std::shared_ptr<KVKeyframeAnimationView>& animateView();

private:
    void showRoute();
    std::string shownURL_;
    std::string url_, videoDesc_, videoTitle_, navTitle_, likes_, likeStates_, articleId_;
    std::shared_ptr<QVVideoPlayer> videoPlayer_;
    std::shared_ptr<UILabel> titleLabel_, descLabel_, likeLabel_;
    std::shared_ptr<UIImageView> likeImageView_;
    std::shared_ptr<KVKeyframeAnimationView> animateView_;
};
