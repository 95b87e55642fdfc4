#include "JQUI/Capture/JQCameraController.h"

#include "Dispatch/Dispatch.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Media/JQPhotoManager.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "UIKit/UINavigationController.h"

OBJC_REGISTER(JQCameraController);
LW_EXPORT_ROUTE(JQCameraController);
JQ_EXPORT_URL_PATH(JQCameraController);

void JQImagePickingPushURL(const std::string& url, JQImagePickingRouteParams params) {
    auto model = JQRouter::routeModelWithUrl(url);
    if (!model) return;
    model->launchMode = LWControllerLaunchModePushNavigation;
    auto param = model->routeParam();
    param->params = std::move(params);  // objects travel beside the URL's own query
    LWControllerRouter::sharedRouter()->route(param);
}

namespace {

// The count under "maxCount": a number of the JSON route or the typed map.
std::optional<long> countIn(const std::any* value) {
    if (!value) return std::nullopt;
    if (const auto* n = std::any_cast<long>(value)) return *n;
    if (const auto* n = std::any_cast<int>(value)) return *n;
    if (const auto* n = std::any_cast<unsigned long>(value)) return static_cast<long>(*n);
    if (const auto* j = std::any_cast<nlohmann::json>(value); j && j->is_number())
        return j->is_number_float() ? static_cast<long>(j->get<double>()) : j->get<long>();
    return std::nullopt;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> JQCameraController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

JQCameraController::~JQCameraController() {
    if (!isBackDueCapture_)
        if (auto d = delegate()) d->didCancelPicker();
}

void JQCameraController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    std::optional<long> count;
    std::vector<std::shared_ptr<LWAsset>> selected;
    std::shared_ptr<NSObject> delegateObject = param->delegate;
    if (const auto* map = std::any_cast<JQImagePickingRouteParams>(&param->params)) {
        auto it = map->find("maxCount");
        count = countIn(it == map->end() ? nullptr : &it->second);
        if (auto d = map->find("delegate"); d != map->end()) {
            if (const auto* object = std::any_cast<std::shared_ptr<NSObject>>(&d->second)) delegateObject = *object;
        }
        if (auto s = map->find("selectedAssets"); s != map->end()) {
            if (const auto* assets = std::any_cast<std::vector<std::shared_ptr<LWAsset>>>(&s->second)) selected = *assets;
        }
    } else if (const auto* json = std::any_cast<nlohmann::json>(&param->params); json && json->is_object()) {
        if (auto it = json->find("maxCount"); it != json->end()) {
            const std::any value = *it;
            count = countIn(&value);
        }
    }
    delegate_ = std::dynamic_pointer_cast<JQImagePicking>(delegateObject);
    const long remaining = count.value_or(0) - static_cast<long>(selected.size());
    maxSelectedCount_ = remaining > 0 ? static_cast<unsigned long>(remaining) : 0;
    hiddenAssets_ = std::move(selected);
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
    std::weak_ptr<JQCameraController> weakSelf = self_as<JQCameraController>();
    JQPhotoManager::alertToCameraAuthorizationWithHandler([weakSelf](bool granted) {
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
            if (!self || self->captureView_) return;
            auto nav = self->navigationController();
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

void JQCameraController::photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView&,
                                                                    const PHFetchResultPtr<PHAsset>& assets) {
    std::vector<std::shared_ptr<LWAsset>> wrapped;
    if (assets)
        for (size_t i = 0; i < assets->count(); ++i) wrapped.push_back(LWAsset::initWihtAsset(assets->objectAtIndex(i)));
    didSelectImages(wrapped);
}

void JQCameraController::didSelectImages(const std::vector<std::shared_ptr<LWAsset>>& assets) {
    std::vector<std::shared_ptr<LWAsset>> result = hiddenAssets_;
    result.insert(result.end(), assets.begin(), assets.end());
    if (auto d = delegate()) d->didSelectImages(result);
    lw_back(self_as<JQCameraController>());
    isBackDueCapture_ = true;
}
