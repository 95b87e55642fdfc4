// Taking photos for a brand page: the page asks the bridge for the camera,
// the camera page opens on the live picture, the member takes three photos
// (their thumbnails fill the strip), confirms, and the page receives the
// three photos and shows them.
#include "Tour.h"

#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Capture/JQCameraController.h"
#include "LWRouter/LWContainerViewController.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVWebViewController/QVWebViewController.h"
#include "WebKit/WKWebView.h"

namespace {

// The camera page on top: the router shows each page in a container with its
// own navigation.
std::shared_ptr<JQCameraController> shownCamera() {
    auto top = JQRouter::instance()->topMostViewController();
    for (int depth = 0; top && depth < 4; ++depth) {
        if (auto camera = std::dynamic_pointer_cast<JQCameraController>(top)) return camera;
        if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(top)) {
            top = container->rootNavigationController()->topViewController();
        } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(top)) {
            top = nav->topViewController();
        } else {
            break;
        }
    }
    return nullptr;
}

void camera(Tour& tour) {
    tour.step("a brand page that asks for the camera: " + KVTourBridgeCallsPageURL());
    auto page = KVTourOpenBridgeCallsPage();
    if (!page) {
        tour.fail("camera", "the page did not load");
        tour.screen("camera-page-error");
        tour.backToTabBar();
        return;
    }

    tour.step("the page asks for three photos: the camera page shows the live picture");
    page->evaluateJavaScript("bridgeCall('tourCamera', 'imageCamera', {count: 3}, 'plain')", nullptr);
    std::shared_ptr<JQCameraController> cameraPage;
    // The page's call reaches the app through the engine's process: wait in
    // real time for the camera page and its capture view.
    KVTestDriver::runUntil([&] { return (cameraPage = shownCamera()) && cameraPage->kvCaptureView(); }, 30);
    if (!cameraPage || !cameraPage->kvCaptureView()) {
        tour.fail("camera", "the camera page did not open");
        tour.screen("camera-error");
        tour.backToTabBar();
        return;
    }
    tour.wait(1);
    tour.screen("camera");

    tour.step("three photos taken, their thumbnails in the strip");
    auto view = cameraPage->kvCaptureView();
    for (int i = 0; i < 3; ++i) {
        tour.driver.tap(view->captureIconView());
        tour.waitFor([&] { return view->capturedPhotos().size() == static_cast<size_t>(i + 1); }, 10);
        tour.wait(0.5);
    }
    if (view->capturedPhotos().size() != 3) {
        tour.fail("camera", "the camera took " + std::to_string(view->capturedPhotos().size()) + " photos instead of 3");
        tour.screen("camera-photos-error");
        tour.backToTabBar();
        return;
    }
    tour.screen("camera-photos");

    tour.step("confirmed: the page receives the photos and shows them");
    tour.driver.tap(view->confirmRecordBtn());
    view.reset();
    cameraPage.reset();
    nlohmann::json count;
    tour.waitFor(
        [&] {
            tour.wait(0.3);
            count = KVTourEvaluate(page, "window.bridgeResults.tourCamera ? window.bridgeResults.tourCamera.imageData.length : -1");
            return count.is_number() && count.get<double>() >= 0;
        },
        20);
    if (!count.is_number() || count.get<double>() != 3) {
        tour.fail("camera", "the page received " + count.dump() + " photos instead of 3");
        tour.screen("camera-page-result");
        tour.backToTabBar();
        return;
    }
    KVTourShowAnsweredPictures(page, "tourCamera", "32%");
    tour.wait(1);
    tour.screen("camera-page-result");
    tour.summary.push_back("camera: the page received " + count.dump() + " photos from the camera page");
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(760, "camera", camera);
