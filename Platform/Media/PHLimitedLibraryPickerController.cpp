/*
 * Builds the page's label and two buttons once, when the view loads, and places them around the
 * middle on each layout pass. Both buttons share one action, which differs only in whether it
 * raises the permission first. Layout uses the three views unchecked, so viewDidLoad must have run
 * before it.
 */
#include "Media/PHLimitedLibraryPickerController.h"

#include "Media/PHPhotoLibrary.h"

OBJC_REGISTER(PHLimitedLibraryPickerController);

void PHLimitedLibraryPickerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    message_ = std::make_shared<UILabel>();
    message_->setText("此应用只能访问你选择的照片");
    message_->setTextAlignment(NSTextAlignmentCenter);
    message_->setFont(UIFont::systemFontOfSize(15));
    view()->addSubview(message_);
    auto button = [this](const char* title, bool allowAll) {
        auto b = std::make_shared<UIButton>();
        b->setTitle(title, UIControlStateNormal);
        b->setTitleColor(UIColor::colorWithRed(0, 0.48, 1, 1), UIControlStateNormal);
        b->addActionForControlEvents(
            [this, allowAll](UIControl&) {
                // The status is set before the dismissal begins, so code that reacts to the page
                // closing already reads Authorized.
                if (allowAll) PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
                dismissViewControllerAnimated(true);
            },
            UIControlEventTouchUpInside);
        view()->addSubview(b);
        return b;
    };
    allowAll_ = button("允许访问所有照片", true);
    done_ = button("完成", false);
}

void PHLimitedLibraryPickerController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    const CGRect b = view()->bounds();
    // In a 390 by 800 view each row is 350 wide, with tops at 320, 380 and 430.
    message_->setFrame(CGRectMake(20, b.size.height / 2 - 80, b.size.width - 40, 24));
    allowAll_->setFrame(CGRectMake(20, b.size.height / 2 - 20, b.size.width - 40, 44));
    done_->setFrame(CGRectMake(20, b.size.height / 2 + 30, b.size.width - 40, 44));
}
