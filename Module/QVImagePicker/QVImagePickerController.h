// The modal photo picker: a navigation controller that opens on the album
// list (or, when an album was sent from before, on that album's grid with
// the list one step back), lets the person choose up to maxCount photos and
// hands them to its delegate as QVAssets in the order chosen. Sending
// dismisses the picker right after the delegate's call; cancelling (from the
// album list) only tells the delegate, which dismisses it.
//
// The caller asks for the photo-library permission before it makes the
// picker. While it is shown the app-wide status bar style is dark; the
// app-wide style it found is put back when the picker goes.
#pragma once

#include <memory>
#include <vector>

#include "QVImagePicker/Models/QVAsset.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UINavigationController.h"

class QVImagePickerController;

class QVImagePickerControllerDelegate {
public:
    virtual ~QVImagePickerControllerDelegate() = default;
    // The selection, in the order chosen. The full-image flag is passed on
    // as the grid kept it.
    virtual void qvImagePickerControllerSendImagesIsFullImage(QVImagePickerController* picker,
                                                              const std::vector<QVAssetPtr>& assets,
                                                              bool isFullImage) {}
    virtual void qvImagePickerControllerDidCancel(QVImagePickerController* picker) {}
    // Which of the two the delegate answers (both by default).
    virtual bool respondsToSendImages() const { return true; }
    virtual bool respondsToCancel() const { return true; }
};

class QVImagePickerController : public UINavigationController,
                                public UINavigationControllerDelegate,
                                public UIGestureRecognizerDelegate {
    OBJC_CLASS(QVImagePickerController, UINavigationController)
public:
    QVImagePickerController();
    ~QVImagePickerController() override;

    // 9 when never set or set to 0.
    int maxCount() const { return maxCount_ == 0 ? 9 : maxCount_; }
    void setMaxCount(int count) { maxCount_ = count; }
    std::shared_ptr<QVImagePickerControllerDelegate> imagePickerDelegate() const { return imagePickerDelegate_.lock(); }
    void setImagePickerDelegate(const std::shared_ptr<QVImagePickerControllerDelegate>& delegate) {
        imagePickerDelegate_ = delegate;
    }
    // The picker stays its own navigation delegate; another one given here
    // is told what the picker is told (navDelegate).
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate);
    std::shared_ptr<UINavigationControllerDelegate> navDelegate() const { return navDelegate_.lock(); }
    bool isDuringPushAnimation() const { return isDuringPushAnimation_; }

    void viewDidLoad() override;
    void showAlbumList();
    void showImageFlow();
    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) override;

    void navigationControllerWillShowViewControllerAnimated(UINavigationController* navigationController,
                                                            const std::shared_ptr<UIViewController>& controller,
                                                            bool animated) override;
    void navigationControllerDidShowViewControllerAnimated(UINavigationController* navigationController,
                                                           const std::shared_ptr<UIViewController>& controller,
                                                           bool animated) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

    // Sending, from the grid or the browser: the delegate, then dismissing.
    void sendImages(const std::vector<QVAssetPtr>& assets, bool isFullImage);

private:
    int maxCount_ = 0;
    std::weak_ptr<QVImagePickerControllerDelegate> imagePickerDelegate_;
    std::weak_ptr<UINavigationControllerDelegate> navDelegate_;
    bool isDuringPushAnimation_ = false;
    UIStatusBarStyle previousStyle_ = UIStatusBarStyle::Default;
    bool savedStyle_ = false;
};

// The picker a screen inside it belongs to, or nullptr.
std::shared_ptr<QVImagePickerController> qvImagePickerController(const UIViewController& controller);
