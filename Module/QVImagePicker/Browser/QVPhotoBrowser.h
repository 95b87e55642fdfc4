// The picker's full-screen photo pager, pushed by the grid onto the
// picker's stack: one photo a page (zoomed by pinch or double tap), "i/n"
// as its title, the select mark of the photo on screen in the navigation
// bar, the send button with the selected count in its own toolbar. It keeps
// no selection of its own: every question and change goes to the grid
// through QVPhotoBrowserDelegate, which also sends.
//
// A page asks for its photo at the page's size through the picker's fetch
// queue. A reused page cancels the request of the photo it showed and only
// ever shows the picture of the photo it shows now.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "QVImagePicker/Controls/QVFullImageButton.h"
#include "QVImagePicker/Controls/QVSendButton.h"
#include "QVImagePicker/Models/QVAsset.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIViewController.h"

class QVPhotoBrowser;

class QVPhotoBrowserDelegate {
public:
    virtual ~QVPhotoBrowserDelegate() = default;
    virtual void sendImagesFromPhotobrowserCurrentAsset(QVPhotoBrowser* browser, const QVAssetPtr& asset) = 0;
    virtual unsigned long seletedPhotosNumberInPhotoBrowser(QVPhotoBrowser* browser) = 0;
    virtual bool photoBrowserCurrentPhotoAssetIsSeleted(QVPhotoBrowser* browser, const QVAssetPtr& asset) = 0;
    // Whether the asset was added to the selection.
    virtual bool photoBrowserSeletedAsset(QVPhotoBrowser* browser, const QVAssetPtr& asset) = 0;
    virtual void photoBrowserDeseletedAsset(QVPhotoBrowser* browser, const QVAssetPtr& asset) = 0;
    virtual void photoBrowserSeleteFullImage(QVPhotoBrowser* browser, bool fullImage) = 0;
};

class QVTapDetectingImageView;

class QVTapDetectingImageViewDelegate {
public:
    virtual ~QVTapDetectingImageViewDelegate() = default;
    virtual void imageViewSingleTapDetected(QVTapDetectingImageView* view, CGPoint location) {}
    virtual void imageViewDoubleTapDetected(QVTapDetectingImageView* view, CGPoint location) {}
    virtual void imageViewTripleTapDetected(QVTapDetectingImageView* view, CGPoint location) {}
};

// An image view that reports single, double and triple taps (by the
// touch's tap count, at its location in the view) to its delegate when a
// touch ends, then passes the touch on.
class QVTapDetectingImageView : public UIImageView {
    OBJC_CLASS(QVTapDetectingImageView, UIImageView)
public:
    explicit QVTapDetectingImageView(CGRect frame = CGRectZero);
    std::weak_ptr<QVTapDetectingImageViewDelegate> tapDelegate;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
};

// One page: a zooming scroll view holding the photo.
class QVBrowserCell : public UICollectionViewCell, public UIScrollViewDelegate, public QVTapDetectingImageViewDelegate {
    OBJC_CLASS(QVBrowserCell, UICollectionViewCell)
public:
    QVBrowserCell();
    std::weak_ptr<QVPhotoBrowser> photoBrowser;
    const QVAssetPtr& asset() const { return asset_; }
    void setAsset(const QVAssetPtr& asset);
    const std::shared_ptr<UIScrollView>& zoomingScrollView();
    const std::shared_ptr<QVTapDetectingImageView>& photoImageView();

    void displayImage();
    void setMaxMinZoomScalesForCurrentBounds();
    CGFloat initialZoomScaleWithMinScale() const;
    // Sets the zoom scale and sizes the photo for it, keeping `focus` (a
    // point of the photo, in its own unzoomed coordinates) in the middle.
    void zoomTo(CGFloat scale, std::optional<CGPoint> focus);
    void handleDoubleTap(CGPoint location);

    void layoutSubviews() override;
    void prepareForReuse() override;
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView* scrollView) override;
    // A photo opened filling the page cannot be panned until a pinch begins.
    void scrollViewWillBeginZooming(UIScrollView* scrollView, UIView* view) override;
    // Lays the page out at once, so the photo stays centred while smaller
    // than the page.
    void scrollViewDidZoom(UIScrollView* scrollView) override;
    void imageViewDoubleTapDetected(QVTapDetectingImageView* view, CGPoint location) override;

private:
    QVAssetPtr asset_;
    std::shared_ptr<UIScrollView> zoomingScrollView_;
    std::shared_ptr<QVTapDetectingImageView> photoImageView_;
    // What the page asked for, so a late answer for another photo is ignored.
    std::string shownIdentifier_;
};

class QVPhotoBrowser : public UIViewController, public UICollectionViewDataSource, public UICollectionViewDelegate {
    OBJC_CLASS(QVPhotoBrowser, UIViewController)
public:
    static std::shared_ptr<QVPhotoBrowser> initWithPhotos(const std::vector<QVAssetPtr>& photos, long currentIndex,
                                                          bool fullImage);
    ~QVPhotoBrowser() override;

    std::weak_ptr<QVPhotoBrowserDelegate> delegate;
    std::vector<QVAssetPtr> photoDataSources;
    long currentIndex = 0;
    bool fullImage = false;
    CGSize itemSize{0, 0};

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<UICollectionView>& browserCollectionView() const { return browserCollectionView_; }
    const std::shared_ptr<UIToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<UIButton>& checkButton() const { return checkButton_; }
    const std::shared_ptr<QVSendButton>& sendButton() const { return sendButton_; }
    const std::shared_ptr<QVFullImageButton>& fullImageButton() const { return fullImageButton_; }
    QVAssetPtr currentAsset() const;

    void updateNavigationBarAndToolBar();
    void updateSelestedNumber();
    void didScrollToPage(long page);
    void checkButtonAction();
    void sendButtonAction();
    void backButtonAction();
    void fullImageButtonAction();

    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

    // The navigation bar and the toolbar fade (the toolbar also slides 20
    // points down) and the status bar hides with them, over 0.35 s when
    // animated. With no pages the controls always show. No gesture hides
    // them; leaving the browser shows them again at once.
    void setControlsHidden(bool hidden, bool animated);
    bool areControlsHidden() const;
    void hideControls() { setControlsHidden(true, true); }
    void toggleControls() { setControlsHidden(!areControlsHidden(), true); }
    // Replaces the pages by none.
    void setupData() { photoDataSources.clear(); }
    bool prefersStatusBarHidden() const override { return statusBarShouldBeHidden_; }

private:
    std::shared_ptr<UICollectionView> browserCollectionView_;
    std::shared_ptr<UIToolbar> toolbar_;
    std::shared_ptr<UIButton> checkButton_;
    std::shared_ptr<QVSendButton> sendButton_;
    std::shared_ptr<QVFullImageButton> fullImageButton_;

    // The navigation bar's look while the browser shows, and the look it had
    // before, put back when the browser is popped.
    void setNavBarAppearance(bool animated);
    void storePreviousNavBarAppearance();
    void restorePreviousNavBarAppearance(bool animated);
    bool isFirstViewController() const;
    bool viewIsActive_ = false;
    bool statusBarShouldBeHidden_ = false;
    bool didSavePreviousStateOfNavBar_ = false;
    bool previousNavBarHidden_ = false;
    bool previousNavBarTranslucent_ = false;
    UIBarStyle previousNavBarStyle_ = UIBarStyle::Default;
    std::optional<UIColor> previousNavBarTintColor_;
    std::optional<UIColor> previousNavBarBarTintColor_;
    std::shared_ptr<UIImage> previousNavigationBarBackgroundImageDefault_;
    std::shared_ptr<UIImage> previousNavigationBarBackgroundImageLandscapePhone_;
};
