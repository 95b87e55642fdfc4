// The share picture's save panel: the picture large on a dimmed screen with
// a "保存图片" button under it. A tap outside the picture and away from the
// button (50 points around it) closes the panel through closeBlock, once.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIViewController.h"

class QVShareViewController : public UIViewController {
    OBJC_CLASS(QVShareViewController, UIViewController)
public:
    ~QVShareViewController() override;

    std::function<void()> closeBlock;

    const std::shared_ptr<UIImageView>& qvShareIV();
    const std::shared_ptr<UIButton>& qvSaveBtn();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // Shows the picture, the image view's height following its aspect
    // ratio; a missing picture or one without area changes nothing.
    void updateShareImage(const std::shared_ptr<UIImage>& image);

    // The width of the screen over the 414-point design, at most 1.
    static CGFloat layoutFactor();

private:
    void layoutPanel();
    std::shared_ptr<UIImageView> qvShareIV_;
    std::shared_ptr<UIButton> qvSaveBtn_;
    CGFloat imageHeight_ = 499.5;  // design points, scaled by layoutFactor
};
