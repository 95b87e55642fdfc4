// The full-screen, paged image browser the local and web browsers build on:
// one page (section) per model, the page the person is on tracked while
// scrolling (scrollToIndex for the page indicators), an opening animation
// that grows the first page's image out of the view tapped on the calling
// screen (or fades it in) and a closing one that shrinks the current image
// back into it (or fades it out). A single tap anywhere closes the browser
// once a page's double tap has failed.
#pragma once

#include <functional>
#include <memory>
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
};

// Pictures already in memory, a "page/pages" label in a dark bar at the
// bottom and, when asked, a delete button that hands the current picture to
// the action delegate and closes.
class JQLocalImageBrowser : public JQImageBrowser {
    OBJC_CLASS(JQLocalImageBrowser, JQImageBrowser)
public:
    struct Item {
        std::shared_ptr<UIImage> img;
        bool withDeletion = false;
    };
    static std::shared_ptr<JQLocalImageBrowser> initWithImages(const std::vector<std::shared_ptr<UIImage>>& images,
                                                               const std::vector<std::shared_ptr<UIView>>& views,
                                                               bool withDeletion);
    std::vector<Item> models;
    const std::shared_ptr<UILabel>& bottomLabel();

    void loadBottomView();
    size_t modelCount() const override { return models.size(); }
    void scrollToIndex(unsigned long page) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void actionButtonClicked();

private:
    std::shared_ptr<UILabel> bottomLabel_;
    std::shared_ptr<UIView> bottomBar_;
};
