/*
 * Runs a camera page from route to result. receiveRoute stores the delegate, the count and the
 * assets chosen before; viewDidLoad asks for camera access and then creates the capture view with
 * that count. Finished photos pass through didSelectImages to the delegate, while the close button
 * just leaves and the destructor reports the cancellation. The delegate is held weakly, so it is
 * looked up at each use and may be gone.
 */
#include "JQUI/Capture/JQCameraController.h"

#include "Dispatch/Dispatch.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Media/JQPhotoManager.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "UIKit/UINavigationController.h"

OBJC_REGISTER(JQCameraController);
LW_EXPORT_ROUTE(JQCameraController);
JQ_EXPORT_URL_PATH(JQCameraController);

std::shared_ptr<LWControllerRouterConfig> JQCameraController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

JQCameraController::~JQCameraController() {
    // With the flag set nothing is sent, so a delivered result is not followed by a cancellation.
    if (!isBackDueCapture_)
        if (auto d = delegate()) d->didCancelPicker();
}

void JQCameraController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // Without a parameter the count stays 0 and no delegate is set.
    if (!param) return;
    auto route = JQImagePickingReadRoute(*param);
    delegate_ = route.delegate;
    // Read before the move below, because the count depends on the chosen assets: 9 wanted with 3
    // chosen leaves 6.
    maxSelectedCount_ = route.remainingCount();
    hiddenAssets_ = std::move(route.selectedAssets);
}

void JQCameraController::setupNavigationItems() {
    setTitle("");
    jq_applyClearBgBlackTitleStyle(*this);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

void JQCameraController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setupNavigationItems();
    view()->setBackgroundColor(UIColor::blackColor());
    // The permission answer may arrive after the page has gone, so the handlers must not keep it
    // alive.
    std::weak_ptr<JQCameraController> weakSelf = self_as<JQCameraController>();
    JQPhotoManager::alertToCameraAuthorizationWithHandler([weakSelf](bool granted) {
        // Checked before the refusal is handled: popping for a page already gone would remove some
        // other page.
        if (!weakSelf.lock()) return;
        if (!granted) {
            JQRouter::instance()->popViewControllerAnimated(true);
            return;
        }
        // The router hands the route over right after it has pushed (and so
        // loaded) the page: the capture view, which needs the route's count,
        // comes one turn of the main queue later.
        dispatch_async(dispatch_get_main_queue(), [weakSelf] {
            auto self = weakSelf.lock();
            // The page may have been released during the extra turn, and a view that already
            // exists is not made twice.
            if (!self || self->captureView_) return;
            auto nav = self->navigationController();
            // The navigation controller's bounds are preferred; the page's own view serves when
            // there is none.
            const CGRect frame = nav ? nav->view()->bounds() : self->view()->bounds();
            self->captureView_ = JQPhotoCaptureView::initWithFrame(frame, self->maxSelectedCount_);
            self->captureView_->setDelegate(self);
            self->view()->addSubview(self->captureView_);
        });
    });
}

void JQCameraController::mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView&, const std::shared_ptr<UIButton>&) {
    lw_back(self_as<JQCameraController>());
}

// A null fetch result is treated as no new photos, and the earlier assets are still delivered.
void JQCameraController::photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView&,
                                                                    const PHFetchResultPtr<PHAsset>& assets) {
    std::vector<std::shared_ptr<LWAsset>> wrapped;
    if (assets)
        for (size_t i = 0; i < assets->count(); ++i) wrapped.push_back(LWAsset::initWihtAsset(assets->objectAtIndex(i)));
    didSelectImages(wrapped);
}

void JQCameraController::didSelectImages(const std::vector<std::shared_ptr<LWAsset>>& assets) {
    // The earlier assets go first in a copy: 3 chosen before and 2 new ones reach the delegate as
    // 5.
    std::vector<std::shared_ptr<LWAsset>> result = hiddenAssets_;
    result.insert(result.end(), assets.begin(), assets.end());
    if (auto d = delegate()) d->didSelectImages(result);
    lw_back(self_as<JQCameraController>());
    isBackDueCapture_ = true;
}
