// The verification kit's ID-card capture: it draws the back camera into the
// given image view, finds the card inside the scan rectangle and writes the
// captured side as a JPEG file.
//
// The completion handler (main queue; possibly several calls per start)
// gets a status and a dictionary: 1 scanning, 2 business id not usable, 3
// captured ({"imageFilePath": path of a readable JPEG of the side, "token":
// a proof}), 4 capture failed (also when the picture could not be written),
// 5 configuration timed out, 6 timed out, 7
// card side wrong, 8 no network, 9 cancelled, 10 no camera permission.
// Each written side carries the service's signed reading of the card in a
// band along its top (OVKSCardMark.h).
// What happens is the simulator's ID-card script (OVKSVerifyKitSimulator).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImageView.h"

// Card sides.
inline constexpr int OVKSCardReverseTypeFront = 1;
inline constexpr int OVKSCardReverseTypeBack = 2;

class OVKSOcrSdkManager : public NSObject {
    OBJC_CLASS(OVKSOcrSdkManager, NSObject)
public:
    using CompletionHandler = std::function<void(unsigned status, const nlohmann::json& dict)>;

    // initWithImageView:scanRect: (the view is held weakly).
    OVKSOcrSdkManager(const std::shared_ptr<UIImageView>& imageView, CGRect scanRect);
    ~OVKSOcrSdkManager() override;

    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    double timeoutInterval() const { return timeoutInterval_; }
    CGRect scanRect() const { return scanRect_; }

    // A running capture is stopped first. Business ids must be 32 lowercase
    // hex digits, else status 2.
    void startDetectWithBusinessID(const std::string& businessID, int cardReverseType,
                                   CompletionHandler completionHandler);
    // Repeated calls are harmless; no status follows.
    void stopDetect();

    bool isDetecting() const { return detecting_; }
    int stopCount() const { return stopCount_; }

    // Where captured sides are written (a folder under the temporary folder).
    static std::string captureDirectory();

private:
    std::string writeCapture(int side, const std::string& businessID) const;
    // For a scripted status 3: writes the picture into `dict` with its token
    // and answers 3, or answers 4 (a failed check) when none could be written.
    unsigned captured(unsigned status, int side, const std::string& businessID, nlohmann::json& dict) const;

    std::weak_ptr<UIImageView> imageView_;
    CGRect scanRect_{};
    double timeoutInterval_ = 20;
    bool detecting_ = false;
    uint64_t generation_ = 0;
    int stopCount_ = 0;
};
