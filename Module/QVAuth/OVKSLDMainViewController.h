// The face liveness check ("zuderezado://faceauth"): hosts the prompt view,
// drives the kit's liveness manager, keeps the display bright while the
// front camera runs, and sends the kit's token with the real-person request.
// A pass leaves the screen and tells the QVIdentityAuthProtocol service; a
// failed or impossible check offers the ID-card route instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQUI/Base/JQBaseController.h"
#include "Kits/VerifyKit/OVKSLiveDetectManager.h"
#include "QVAuth/OVKSLiveDetectView.h"
#include "QVAuth/QVRealPeopleAuthRequest.h"

class OVKSLDMainViewController : public JQBaseController,
                                 public LWRouteTargetProtocol,
                                 public OVKSLiveDetectViewDelegate {
    OBJC_CLASS(OVKSLDMainViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://faceauth";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    // The text logged (and reported) for a kit status; "" for unknown ones.
    static std::string textForStatus(unsigned status);

    const std::shared_ptr<OVKSLiveDetectView>& mainView() const { return mainView_; }
    const std::shared_ptr<OVKSLiveDetectManager>& detector() const { return detector_; }
    const nlohmann::json& params() const { return params_; }
    const std::shared_ptr<QVRealPeopleAuthRequest>& authReq();
    double value() const { return value_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void backBarButtonPressed() override;
    void replyLoading();
    void startLiveDetect();
    void stopLiveDetect();
    void liveDetectStatusChange(const nlohmann::json& userInfo);
    void showToastWithLiveDetectStatus(unsigned status);
    void goToOCR();
    void showToastWithQuickPassMsg(const std::string& message);
    void compareCurrentBrightness(double brightness);
    void willResignActive();
    void didBecomeActive();
    void applicationDidEnterBackground();
    void applicationEnterBackground();

    OVKSLDMainViewController() = default;
    ~OVKSLDMainViewController() override;

private:
    void initDetectorView();
    void initDetector();
    void removeObservations();
    void submitToken();

    std::shared_ptr<OVKSLiveDetectView> mainView_;
    std::shared_ptr<OVKSLiveDetectManager> detector_;
    nlohmann::json params_;
    std::shared_ptr<QVRealPeopleAuthRequest> authReq_;
    double value_ = 0;
    // Whether the display runs at the screen's own brightness: the member's
    // brightness is recorded only then, so a retry does not record the
    // screen's own 0.8 as the one to restore.
    bool brightened_ = false;
    std::vector<id> observers_;
};
