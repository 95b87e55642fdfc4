// The WeChat destination panel: over a dark blur of the screen it covers, an optional preview of the
// picture to share and a row of destinations ("微信好友" share type 1,
// "微信朋友圈" type 2) with a close button (type 0) that spring up from below
// the screen. Touching any of them closes the panel: the row springs back
// down, the panel fades out over 0.2 s and closeBlock hears the type.
//
// The panel reports once: the destinations fire on touch-down, and a second
// touch while the panel fades out would otherwise answer the caller twice and
// release the overlay window twice, so touches after the first are ignored.
// A destination whose image is missing from the "QVShare" bundle is left out.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIViewController.h"

class QVWechatShareViewController : public UIViewController {
    OBJC_CLASS(QVWechatShareViewController, UIViewController)
public:
    std::shared_ptr<UIImage> shareImg;
    std::function<void(long shareType)> closeBlock;

    // The destination buttons, then the close button.
    const std::vector<std::shared_ptr<UIButton>>& viewArray() const { return viewArray_; }
    const std::shared_ptr<UIButton>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<UIView>& effectV() const { return effectV_; }
    const std::shared_ptr<UIImageView>& shareIV() const { return shareIV_; }
    bool isClosing() const { return closing_; }

    void viewDidLoad() override;

    // Runs closeBlock with the type (once; it is dropped after).
    void callback(long shareType);
    void playAnimate();
    void hideAnimate();
    // Springs the view's centre to y = toValue after beginTime seconds.
    void showAnimationWithViewBeginTimeToVauleVelocity(const std::shared_ptr<UIView>& view, double beginTime,
                                                       CGFloat toValue, CGFloat velocity);
    void closeAct(const std::shared_ptr<UIControl>& sender);

private:
    std::vector<std::shared_ptr<UIButton>> viewArray_;
    std::shared_ptr<UIButton> closeBtn_;
    std::shared_ptr<UIView> effectV_;
    std::shared_ptr<UIImageView> shareIV_;
    bool closing_ = false;
};
