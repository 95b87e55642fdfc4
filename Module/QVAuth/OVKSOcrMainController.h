// The ID-card photo check ("zuderezado://idcardauth"): the member captures
// both sides of the card and sends them with the real-person request. A
// pass leaves the screen and tells the QVIdentityAuthProtocol service. The
// picture files the kit wrote are deleted once the upload has an answer and
// when the screen goes away: no identity image stays on disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "QVAuth/OVKSOcrMainView.h"
#include "QVAuth/QVRealPeopleAuthRequest.h"

class OVKSOcrMainController : public JQBaseController, public LWRouteTargetProtocol, public OVKSOcrMainViewDelegate {
    OBJC_CLASS(OVKSOcrMainController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://idcardauth";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    // A picture file as the server gets it: re-encoded as JPEG at the highest
    // quality, Base64 in 64-character lines joined by CR LF; nullopt for a
    // file that cannot be read as an image.
    static std::optional<std::string> encodePicture(const std::string& path);

    const std::shared_ptr<OVKSOcrMainView>& mainView() const { return mainView_; }
    const std::optional<std::string>& frontParam() const { return frontParam_; }
    const std::optional<std::string>& backParam() const { return backParam_; }
    const std::shared_ptr<QVRealPeopleAuthRequest>& authReq();
    // Picture files handed over by the capture screens and not yet deleted.
    const std::vector<std::string>& pictureFiles() const { return pictureFiles_; }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void frontCardDidTapped() override;
    void backCardDidTapped() override;
    void beginIdentifyCard() override;
    // What a capture screen hands back (side 1 or 2).
    void captured(unsigned long side, const nlohmann::json& result);

    OVKSOcrMainController() = default;
    ~OVKSOcrMainController() override;

private:
    void openCapture(unsigned long side);
    void deletePictureFiles();

    std::shared_ptr<OVKSOcrMainView> mainView_;
    std::optional<std::string> frontParam_;
    std::optional<std::string> backParam_;
    std::shared_ptr<QVRealPeopleAuthRequest> authReq_;
    std::vector<std::string> pictureFiles_;
};
