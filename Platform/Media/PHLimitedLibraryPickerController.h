// The system's page for a member who gave the app limited access to the
// photo library: it says so and offers to allow all photos ("允许访问所有照片",
// which makes the access full) or to keep the access as it is ("完成"); either
// closes the page. Presented by
// PHPhotoLibrary::presentLimitedLibraryPickerFromViewController.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

class PHLimitedLibraryPickerController : public UIViewController {
    OBJC_CLASS(PHLimitedLibraryPickerController, UIViewController)
public:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    const std::shared_ptr<UIButton>& allowAllButton() const { return allowAll_; }
    const std::shared_ptr<UIButton>& doneButton() const { return done_; }

private:
    std::shared_ptr<UILabel> message_;
    std::shared_ptr<UIButton> allowAll_, done_;
};
