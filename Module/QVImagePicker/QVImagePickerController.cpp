/*
 * Builds the picker's screen stack and stands between the grid and the app's delegate. Once the
 * view loads, the stored album identifier decides whether the album list stands alone or has a
 * grid above it. The picker acts as its own navigation delegate, so it can keep a push-in-progress
 * flag that the swipe-back gesture consults, and it forwards the same callbacks to an outside
 * delegate held weakly. The status bar style is taken over at load and given back on destruction.
 */
#include "QVImagePicker/QVImagePickerController.h"

#include "QVImagePicker/AlbumList/QVAlbumTableViewController.h"
#include "QVImagePicker/ImageFlow/QVImageFlowViewController.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreenEdgePanGestureRecognizer.h"

OBJC_REGISTER(QVImagePickerController);

QVImagePickerController::QVImagePickerController() = default;

QVImagePickerController::~QVImagePickerController() {
    // Guarded because a picker whose view never loaded has changed no style and must not overwrite
    // the app's.
    if (savedStyle_) UIApplication::setStatusBarStyle(previousStyle_);
}

void QVImagePickerController::setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) {
    auto self = self_as<QVImagePickerController>();
    UINavigationController::setDelegate(delegate ? std::static_pointer_cast<UINavigationControllerDelegate>(self)
                                                  : nullptr);
    // Keeping the picker itself here would make the two forwarding callbacks call themselves
    // without end.
    if (delegate.get() != static_cast<UINavigationControllerDelegate*>(this)) navDelegate_ = delegate;
}

void QVImagePickerController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    auto self = self_as<QVImagePickerController>();
    if (!UINavigationController::delegate()) UINavigationController::setDelegate(self);
    if (auto pop = interactivePopGestureRecognizer()) pop->setDelegate(self);
    const auto stored = QVImagePickerHelper::albumIdentifier();
    if (stored && !stored->empty()) {
        showImageFlow();
    } else {
        showAlbumList();
    }
    // The app-wide setting, not the top screen's preferred style: closing
    // the picker puts back what the app had set (the platform's default when
    // it had set nothing).
    previousStyle_ = UIApplication::kvApplicationStatusBarStyle().value_or(UIStatusBarStyle::Default);
    savedStyle_ = true;
    UIApplication::setStatusBarStyle(UIStatusBarStyle::DarkContent);
}

void QVImagePickerController::showAlbumList() {
    auto list = std::make_shared<QVAlbumTableViewController>();
    list->maxCount = maxCount();
    setViewControllers({list}, false);
}

void QVImagePickerController::showImageFlow() {
    auto list = std::make_shared<QVAlbumTableViewController>();
    list->maxCount = maxCount();
    auto grid = QVImageFlowViewController::initWithAlbumIdentifier(QVImagePickerHelper::albumIdentifier().value_or(""));
    grid->maxCount = maxCount();
    setViewControllers({list, grid}, false);
}

void QVImagePickerController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    // Raised before the base call: if did-show were reported from inside the push, setting the
    // flag afterwards would leave it stuck and block swiping back.
    isDuringPushAnimation_ = true;
    UINavigationController::pushViewController(controller, animated);
}

void QVImagePickerController::navigationControllerWillShowViewControllerAnimated(
    UINavigationController* navigationController, const std::shared_ptr<UIViewController>& controller, bool animated) {
    if (auto other = navDelegate()) other->navigationControllerWillShowViewControllerAnimated(navigationController, controller, animated);
}

void QVImagePickerController::navigationControllerDidShowViewControllerAnimated(
    UINavigationController* navigationController, const std::shared_ptr<UIViewController>& controller, bool animated) {
    isDuringPushAnimation_ = false;
    if (auto other = navDelegate()) other->navigationControllerDidShowViewControllerAnimated(navigationController, controller, animated);
}

bool QVImagePickerController::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) {
    // With one screen there is nothing to pop, and a pop begun during a push would work on a stack
    // still changing. Other recognizers are let through.
    if (recognizer == interactivePopGestureRecognizer().get())
        return viewControllers().size() >= 2 && !isDuringPushAnimation_;
    return true;
}

void QVImagePickerController::sendImages(const std::vector<QVAssetPtr>& assets, bool isFullImage) {
    // Holds the picker through the delegate's call, which may drop the last outside reference, so
    // dismissing below still has a live object.
    auto keep = self_as<QVImagePickerController>();
    auto delegate = imagePickerDelegate();
    if (delegate && delegate->respondsToSendImages())
        delegate->qvImagePickerControllerSendImagesIsFullImage(this, assets, isFullImage);
    dismissViewControllerAnimated(true);
}

std::shared_ptr<QVImagePickerController> qvImagePickerController(const UIViewController& controller) {
    return std::dynamic_pointer_cast<QVImagePickerController>(controller.navigationController());
}
