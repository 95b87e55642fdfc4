/*
 * Runs the video picker page from its route to its result. receiveRoute reads the delegate and the
 * limits, and applyGridLimits copies the limits to the grid, called from loadSubviews and again
 * from receiveRoute when the grid is already up. A tile's preview request opens the cut view; the
 * camera tile opens the capture view once camera and microphone are both allowed. Both screens
 * finish in didFinishSelectVideoAsset, which reports the video, takes the screens down and goes
 * back.
 */
#include "JQUI/Capture/JQVideoAssetsPickerController.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "JQUI/Capture/JQVideoAssetsPickerCell.h"
#include "JQUI/Media/JQPhotoManager.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "UIKit/UINavigationController.h"

OBJC_REGISTER(JQVideoAssetsPickerController, [](objc::Class* c) {
    c->addMethod("statisticsViewLaunch", &JQVideoAssetsPickerController::statisticsViewLaunch);
});
LW_EXPORT_ROUTE(JQVideoAssetsPickerController);
JQ_EXPORT_URL_PATH(JQVideoAssetsPickerController);

namespace {

// Seconds, used when the route names no maximum; the minimum below cannot be changed by the route.
constexpr double kDefaultMaxVideoDuration = 30;
constexpr double kMinVideoDuration = 3;

// The float value of a route number: a number of either kind of route, or a
// numeric text of a URL's query. Anything else is absent.
std::optional<double> numberIn(const std::any& value) {
    // any_cast matches the exact stored type only, so an int 30 is missed by the long cast and
    // each number type needs its own try. The pointer form gives null on a mismatch instead of
    // throwing.
    if (const auto* n = std::any_cast<double>(&value)) return *n;
    if (const auto* n = std::any_cast<float>(&value)) return *n;
    if (const auto* n = std::any_cast<long>(&value)) return static_cast<double>(*n);
    if (const auto* n = std::any_cast<int>(&value)) return *n;
    if (const auto* n = std::any_cast<long long>(&value)) return static_cast<double>(*n);
    if (const auto* n = std::any_cast<unsigned long>(&value)) return static_cast<double>(*n);
    if (const auto* b = std::any_cast<bool>(&value)) return *b ? 1 : 0;
    std::string text;
    if (const auto* s = std::any_cast<std::string>(&value)) text = *s;
    if (const auto* s = std::any_cast<const char*>(&value); s && *s) text = *s;
    // A JSON null, array or object leaves the text empty and so counts as absent.
    if (const auto* j = std::any_cast<nlohmann::json>(&value)) {
        if (j->is_number()) return j->get<double>();
        if (j->is_boolean()) return j->get<bool>() ? 1 : 0;
        if (j->is_string()) text = j->get<std::string>();
    }
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod stops at the first character that does not fit, so "12.5s" gives 12.5.
    const double parsed = std::strtod(text.c_str(), &end);
    // Nothing was parsed. "true" and "YES" count as 1; other words, "false" and "NO" included, are
    // absent, which a flag read with value_or(0) takes as off.
    if (end == text.c_str()) return text == "true" || text == "YES" ? std::optional<double>(1) : std::nullopt;
    return parsed;
}

// The route's value under `key`, from either kind of route.
std::any valueIn(const LWControllerRouteParam& param, const std::string& key) {
    // Native routes carry a map of std::any, URL routes a JSON object; other parameters, or a
    // missing key, give an empty any.
    if (const auto* map = std::any_cast<JQImagePickingRouteParams>(&param.params)) {
        if (auto it = map->find(key); it != map->end()) return it->second;
    } else if (const auto* json = std::any_cast<nlohmann::json>(&param.params); json && json->is_object()) {
        // The value stays wrapped as JSON, which is the form numberIn looks for in its JSON
        // branch.
        if (auto it = json->find(key); it != json->end()) return nlohmann::json(*it);
    }
    return {};
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> JQVideoAssetsPickerController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

objc::Class* JQVideoAssetsPickerController::assetCellClass() const { return JQVideoAssetsPickerCell::class_(); }

void JQVideoAssetsPickerController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    JQImageAssetsPickerController::receiveRoute(param);
    if (!param) return;
    // The route's own delegate is the fallback; a "delegate" parameter replaces it, even with
    // null. The parameter has to be stored exactly as a shared_ptr to NSObject, otherwise the cast
    // misses it and the fallback stays.
    std::shared_ptr<NSObject> delegateObject = param->delegate;
    const std::any routeDelegate = valueIn(*param, "delegate");
    if (const auto* object = std::any_cast<std::shared_ptr<NSObject>>(&routeDelegate))
        delegateObject = *object;
    // An object of another type becomes null here, and didFinishSelectVideoAsset then does
    // nothing. The reference is weak, so the caller must keep the delegate alive.
    delegate_ = std::dynamic_pointer_cast<JQVideoAssetsPickerDelegate>(delegateObject);
    // Any number other than 0 hides the tile: "1", "true" and 2 do, "0" and an absent value do
    // not.
    hiddenCameraEntry_ = numberIn(valueIn(*param, "hiddenCameraEntry")).value_or(0) != 0;
    maxVideoDuration_ = numberIn(valueIn(*param, "maxVideoDuration"));
    maxVideoClipedDuration_ = numberIn(valueIn(*param, "maxVideoClipedDuration"));
    // The fraction is cut off. An absent size clears the stored one, so a second route does not
    // inherit the first route's limit.
    if (auto size = numberIn(valueIn(*param, "maxVideoFileSize"))) maxVideoFileSize_ = static_cast<long>(*size);
    else maxVideoFileSize_.reset();
    // The router hands the route over after the page has loaded: the grid,
    // when it is up already, takes the route's limits and camera tile now.
    if (assetsPicker()) {
        applyGridLimits();
        assetsPicker()->reloadData();
    }
}

void JQVideoAssetsPickerController::loadSubviews() {
    JQImageAssetsPickerController::loadSubviews();
    // Follows the base call because applyGridLimits returns without effect while there is no grid.
    applyGridLimits();
}

// Only writes the values; tiles already on screen show them after a reload, which receiveRoute
// does itself. A route without limits gives 3 to 30 seconds and size 0, meaning no size limit.
void JQVideoAssetsPickerController::applyGridLimits() {
    const auto& grid = assetsPicker();
    if (!grid) return;
    grid->allowedMinVideoClipDuration = kMinVideoDuration;
    grid->allowedMaxVideoClipDuration = maxVideoDuration_.value_or(kDefaultMaxVideoDuration);
    grid->allowedMaxVideoClipFileSize = maxVideoFileSize_.value_or(0);
    grid->cameraItemIndex = cameraItemIndex();
}

void JQVideoAssetsPickerController::assetsPickerAssetsPickerCellDidClickedPreview(JQAssetsPicker*, LWAssetsPickerCell*,
                                                                                  const LWAssetPtr& asset) {
    auto nav = navigationController();
    if (!nav || !asset || !asset->phasset()) return;
    JQVideoCutViewConfig config;
    config.asset = asset->phasset();
    // Passed on even when empty, leaving the default cut length to the cut view.
    config.allowedMaxVideoClipDuration = maxVideoClipedDuration_;
    // Takes down an earlier cut view first, so two never lie on top of each other.
    if (videoCutView_) videoCutView_->removeFromSuperview();
    videoCutView_ = JQVideoCutView::create(nav->view()->bounds(), config);
    videoCutView_->setDelegate(std::static_pointer_cast<JQVideoCutViewDelegate>(self_as<JQVideoAssetsPickerController>()));
    nav->view()->addSubview(videoCutView_);
}

void JQVideoAssetsPickerController::assetsPickerCameraClicked(LWAssetsPickerView*) {
    // The permission answers may come after the page has left, so the handlers hold it weakly and
    // check it again each time.
    std::weak_ptr<JQVideoAssetsPickerController> weakSelf = self_as<JQVideoAssetsPickerController>();
    JQPhotoManager::alertToCameraAuthorizationWithHandler([weakSelf](bool camera) {
        // The microphone is asked for only after the camera was allowed and while the page still
        // exists.
        if (!camera || !weakSelf.lock()) return;
        JQPhotoManager::alertToAudioAuthorizationWithHandler([weakSelf](bool microphone) {
            // Keeps the page alive for the rest of this handler.
            auto self = weakSelf.lock();
            auto nav = self ? self->navigationController() : nullptr;
            if (!microphone || !nav) return;
            if (self->videoCaptureView_) self->videoCaptureView_->removeFromSuperview();
            self->videoCaptureView_ = JQVideoCaptureView::initWithFrame(nav->view()->bounds());
            self->videoCaptureView_->setDelegate(std::static_pointer_cast<JQVideoCaptureViewDelegate>(self));
            nav->view()->addSubview(self->videoCaptureView_);
        });
    });
}

// Closing the capture screen leaves the whole picker, not just the overlay.
void JQVideoAssetsPickerController::mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView&, const std::shared_ptr<UIButton>&) {
    removeOverlays();
    lw_back(self_as<JQVideoAssetsPickerController>());
}

void JQVideoAssetsPickerController::videoCaptureViewDidFinishCaptureWithVideoAsset(JQVideoCaptureView&,
                                                                                   const std::shared_ptr<PHAsset>& asset) {
    didFinishSelectVideoAsset(asset);
}

void JQVideoAssetsPickerController::videoCutViewDidFinishClipWithVideoAsset(JQVideoCutView&,
                                                                           const std::shared_ptr<PHAsset>& asset) {
    didFinishSelectVideoAsset(asset);
}

void JQVideoAssetsPickerController::didFinishSelectVideoAsset(const std::shared_ptr<PHAsset>& asset) {
    auto d = delegate();
    if (!d || !asset) return;
    auto self = self_as<JQVideoAssetsPickerController>();  // the page outlives its own leaving
    // The delegate hears of the video while the page and its overlays are still in place; leaving
    // comes after.
    d->videoAssetsPickerDidFinishCaptureWithVideoAsset(*this, LWAsset::initWihtAsset(asset));
    removeOverlays();
    lw_back(self);
    // Still uses the page after lw_back, which is why self is held above.
    setBackDueSelection();
}

// The capture screen and the cut view lie on the navigation controller's
// view, above the page: they go with it.
void JQVideoAssetsPickerController::removeOverlays() {
    // Only takes the views off the screen; the members keep them until the next one is opened or
    // the page is destroyed.
    if (videoCaptureView_) videoCaptureView_->removeFromSuperview();
    if (videoCutView_) videoCutView_->removeFromSuperview();
}
