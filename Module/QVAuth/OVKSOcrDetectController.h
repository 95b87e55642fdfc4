// Captures one side of the ID card with the kit's OCR manager: the camera
// picture full screen, an overlay of guidance (frame, side title, three
// hints, back button and title), a reaction to every kit status and the
// hand-back of the result. Pushed anew for each capture with detectType set
// (1 portrait side, anything else the emblem side).
#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "JQUI/Base/JQBaseController.h"
#include "Kits/VerifyKit/OVKSOcrSdkManager.h"
#include "QVAuth/OVKSToastView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class OVKSOcrDetectController : public JQBaseController, public OVKSToastViewDelegate {
    OBJC_CLASS(OVKSOcrDetectController, JQBaseController)
public:
    using CompletionHandler = std::function<void(const nlohmann::json& result)>;

    // The scan rectangle in the image view's points.
    static CGRect scanRect();

    unsigned long detectType = 1;
    CompletionHandler completionHandler;

    const std::shared_ptr<OVKSOcrSdkManager>& manager() const { return manager_; }
    const std::shared_ptr<UIButton>& backBarButton();
    const std::shared_ptr<UILabel>& navTitleLabel();
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void backAndCloseButtonDidTapped() override;
    void doBack();
    void showToastWithLiveDetectStatus(unsigned status, const nlohmann::json& params);

    OVKSOcrDetectController() = default;

private:
    void setupViews();

    std::shared_ptr<OVKSOcrSdkManager> manager_;
    std::shared_ptr<UIButton> backBarButton_;
    std::shared_ptr<UILabel> navTitleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    // A capture ends the screen once: later reports while it leaves are ignored.
    bool finished_ = false;
};
