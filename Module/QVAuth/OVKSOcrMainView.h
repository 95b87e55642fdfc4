// The content of the ID-card photo screen: a slot per card side (tap to
// capture, a re-upload button once captured), and the start button, active
// once either side is captured.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// Receives the member's actions. A tap on a slot and its re-upload button end in the same call, so
// an implementer cannot tell a first capture from a retake.
class OVKSOcrMainViewDelegate {
public:
    virtual ~OVKSOcrMainViewDelegate() = default;
    virtual void frontCardDidTapped() = 0;
    virtual void backCardDidTapped() = 0;
    virtual void beginIdentifyCard() = 0;
};

class OVKSOcrMainView : public UIView {
    OBJC_CLASS(OVKSOcrMainView, UIView)
public:
    // The way to get a usable view: a bare constructor call leaves the subviews null, and
    // layoutSubviews uses them unchecked.
    static std::shared_ptr<OVKSOcrMainView> create(CGRect frame);

    // Held weakly, so the owner of the view can be its delegate without a cycle; it must be kept
    // alive elsewhere.
    void setDelegate(const std::shared_ptr<OVKSOcrMainViewDelegate>& d) { delegate_ = d; }
    unsigned long mainViewType = 0;

    const std::shared_ptr<UIImageView>& frontImageView() const { return frontImageView_; }
    const std::shared_ptr<UIImageView>& backImageView() const { return backImageView_; }
    const std::shared_ptr<UIButton>& startDetectButton() const { return startDetectButton_; }
    const std::shared_ptr<UILabel>& frontDetailLabel() const { return frontDetailLabel_; }
    const std::shared_ptr<UILabel>& backDetailLabel() const { return backDetailLabel_; }
    const std::shared_ptr<UIButton>& againUploadButton() const { return againUploadButton_; }
    const std::shared_ptr<UIButton>& againUploadBackButton() const { return againUploadBackButton_; }

    // Shows a side as captured: 1 the portrait side, anything else the emblem side.
    void updateCardImage(unsigned long type, const std::shared_ptr<UIImage>& image);
    // Returns both sides to their sample pictures and disables the start button.
    void clearCardImage();
    // The centred part of the image with the proportions width : height; null for a null image or
    // a size that is not positive.
    static std::shared_ptr<UIImage> cutImage(const std::shared_ptr<UIImage>& image, CGFloat width, CGFloat height);

    void layoutSubviews() override;

    OVKSOcrMainView() = default;

private:
    void setupViews();
    // Calls one delegate method if the delegate is still there.
    void forward(void (OVKSOcrMainViewDelegate::*method)());

    std::weak_ptr<OVKSOcrMainViewDelegate> delegate_;
    std::shared_ptr<UIImageView> logo_;
    std::shared_ptr<UILabel> demoTitle_;
    std::shared_ptr<UIImageView> frontSlot_;
    std::shared_ptr<UIImageView> backSlot_;
    std::shared_ptr<UIImageView> frontImageView_;
    std::shared_ptr<UIImageView> backImageView_;
    std::shared_ptr<UIButton> startDetectButton_;
    std::shared_ptr<UILabel> frontDetailLabel_;
    std::shared_ptr<UILabel> backDetailLabel_;
    std::shared_ptr<UIButton> againUploadButton_;
    std::shared_ptr<UIButton> againUploadBackButton_;
    std::shared_ptr<UILabel> footnote_;
    // Set once a side is captured and read by layoutSubviews, which then moves that side's label
    // left to fit the re-upload button. A change needs setNeedsLayout to show.
    bool frontShifted_ = false;
    bool backShifted_ = false;
};
