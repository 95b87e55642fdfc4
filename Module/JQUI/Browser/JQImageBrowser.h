// The full-screen, paged image browser the local and web browsers build on:
// one page (section) per model, the page the person is on tracked while
// scrolling (scrollToIndex for the page indicators), an opening animation
// that grows the first page's image out of the view tapped on the calling
// screen (or fades it in) and a closing one that shrinks the current image
// back into it (or fades it out). A single tap anywhere closes the browser
// once a page's double tap has failed. The status bar is hidden while the
// browser is on screen and comes back as the calling screen had it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LWUI/Browser/LWImageBrowser.h"
#include "LWUI/Browser/LWImagePreview.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImageView.h"

class JQImageBrowserAction {
public:
    virtual ~JQImageBrowserAction() = default;
    // The current page's image (the local browser's delete button).
    virtual void actionDidClickedAtIndex(const std::shared_ptr<UIImage>& image) = 0;
};

// Fits the view's bounds inside the screen keeping its proportions (wider
// than the screen's shape: the screen's width, else its height); nothing
// for a view without an image or with a zero side.
void JQFitImageViewToScreen(UIImageView& view);

class JQImageBrowser : public LWImageBrowser,
                       public UIGestureRecognizerDelegate,
                       public UICollectionViewDelegate,
                       public UICollectionViewDataSource {
    OBJC_CLASS(JQImageBrowser, LWImageBrowser)
public:
    static constexpr const char* kCellIdentifier = "CollectionViewIdentifier";
    static constexpr double kAnimationSeconds = 0.35;

    // A web image browser over the URL strings (placeholders and source
    // views by index, either list may be shorter or empty).
    static std::shared_ptr<JQImageBrowser> browserWithUrls(const std::vector<std::string>& urls,
                                                           const std::vector<std::shared_ptr<UIImage>>& images,
                                                           const std::vector<std::shared_ptr<UIView>>& views);
    // A local image browser over pictures in memory, with or without the
    // delete button.
    static std::shared_ptr<JQImageBrowser> browserWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                             const std::vector<std::shared_ptr<UIView>>& views,
                                                             bool withDeletion);

    std::weak_ptr<JQImageBrowserAction> actionDelegate;
    std::shared_ptr<UIView> outerView;
    long willDisplayPage = 0;
    std::shared_ptr<UIImageView> currentImageView;
    unsigned long selectedIndex = 0;
    std::vector<std::shared_ptr<UIView>> outerViews;

    // The common set-up, after a subclass has filled its models.
    void contructWithViews(const std::vector<std::shared_ptr<UIView>>& views);
    virtual size_t modelCount() const = 0;
    // The page indicator's hook, before selectedIndex changes.
    virtual void scrollToIndex(unsigned long page) {}
    void show() { showFromIndex(0); }
    void showImageAnimation(const std::shared_ptr<UIImageView>& pageView, long index,
                            std::function<void()> completion = nullptr);
    virtual void dismiss();
    bool prefersStatusBarHidden() const override { return true; }
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSectionsInCollectionView(UICollectionView* collectionView) override { return long(modelCount()); }
    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override { return 1; }
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView* collectionView,
                                                         const std::shared_ptr<UICollectionViewCell>& cell,
                                                         const NSIndexPath& indexPath) override;
    bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                 UIGestureRecognizer* other) override {
        return true;
    }

protected:
    // A page cell laid out at its size with zoom 1 (never below it); nullptr
    // past the models.
    std::shared_ptr<LWImagePreviewCell> dequeuePage(UICollectionView* collectionView, const NSIndexPath& indexPath);

private:
    // The status bar's state when the browser appeared, put back when it goes.
    bool statusBarWasHidden_ = false;
    bool hidingStatusBar_ = false;
};
