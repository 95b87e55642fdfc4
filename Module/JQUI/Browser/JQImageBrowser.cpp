#include "JQUI/Browser/JQImageBrowser.h"

#include <cmath>

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(JQImageBrowser);
OBJC_REGISTER(JQLocalImageBrowser);

void JQFitImageViewToScreen(UIImageView& view) {
    const CGRect b = view.bounds();
    if (!view.image() || b.size.width == 0 || b.size.height == 0) return;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGFloat w = b.size.width, h = b.size.height;
    CGSize fitted = w / h > screen.width / screen.height ? CGSizeMake(screen.width, h * screen.width / w)
                                                        : CGSizeMake(w * screen.height / h, screen.height);
    view.setBounds(CGRectMake(b.origin.x, b.origin.y, fitted.width, fitted.height));
}

void JQImageBrowser::contructWithViews(const std::vector<std::shared_ptr<UIView>>& views) {
    auto self = self_as<JQImageBrowser>();
    setDelegate(self);
    setDataSource(self);
    outerViews = views;
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    collectionView()->registerClassForCellWithReuseIdentifier<LWImagePreviewCell>(kCellIdentifier);
    showTag = true;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<JQImageBrowser> weak = self;
    tap->addActionBlock([weak](UIGestureRecognizer&) {
        if (auto held = weak.lock()) held->dismiss();
    });
    tap->setDelegate(self);
    view()->addGestureRecognizer(tap);
}

std::shared_ptr<LWImagePreviewCell> JQImageBrowser::dequeuePage(UICollectionView* collectionView,
                                                                const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<LWImagePreviewCell>(kCellIdentifier, indexPath);
    const long page = indexPath.section();
    if (!cell || page < 0 || size_t(page) >= modelCount()) return nullptr;
    cell->layoutIfNeeded();
    auto preview = cell->imagePreiew();
    preview->setZoomScale(1);
    preview->setMinimumZoomScale(1);
    return cell;
}

void JQImageBrowser::scrollViewDidScroll(UIScrollView* scrollView) {
    const CGFloat w = scrollView->frame().size.width;
    if (w <= 0) return;
    const double raw = (scrollView->contentOffset().x + w / 2) / w;
    const unsigned long page = raw <= 0 ? 0 : static_cast<unsigned long>(raw);
    if (page == selectedIndex) return;
    scrollToIndex(page);
    selectedIndex = page;
}

void JQImageBrowser::collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView*,
                                                                    const std::shared_ptr<UICollectionViewCell>&,
                                                                    const NSIndexPath& indexPath) {
    willDisplayPage = indexPath.section();
}

void JQImageBrowser::showImageAnimation(const std::shared_ptr<UIImageView>& pageView, long index,
                                        std::function<void()> completion) {
    outerView = index >= 0 && size_t(index) < outerViews.size() ? outerViews[size_t(index)] : nullptr;
    pageView->setAlpha(0);
    auto moving = std::make_shared<UIImageView>(pageView->image());
    auto pager = collectionView();
    pager->setBackgroundColor(UIColor::clearColor());
    const CGRect target = pageView->convertRectToView(pageView->bounds(), view().get());
    const auto outer = outerView;
    if (outer && outer->superview()) {
        moving->setFrame(outer->superview()->convertRectToView(outer->frame(), view().get()));
        moving->setContentMode(outer->contentMode());
        moving->setClipsToBounds(true);
        view()->addSubview(moving);
        UIView::animateWithDuration(kAnimationSeconds, [pager, moving, target] {
            pager->setBackgroundColor(UIColor::blackColor());
            moving->setFrame(target);
        }, [pageView, moving, completion](bool) {
            pageView->setAlpha(1);
            moving->removeFromSuperview();
            if (completion) completion();
        });
        return;
    }
    moving->setFrame(target);
    moving->setAlpha(0);
    view()->addSubview(moving);
    UIView::animateWithDuration(kAnimationSeconds, [pager, moving] {
        pager->setBackgroundColor(UIColor::blackColor());
        moving->setAlpha(1);
    }, [pageView, moving, completion](bool) {
        pageView->setAlpha(1);
        moving->removeFromSuperview();
        if (completion) completion();
    });
}

void JQImageBrowser::dismiss() {
    if (!outerViews.empty()) outerView = selectedIndex < outerViews.size() ? outerViews[selectedIndex] : nullptr;
    auto self = self_as<JQImageBrowser>();
    auto window = view()->window();
    std::shared_ptr<UIImageView> moving;
    const auto cells = collectionView()->visibleCells();
    if (!cells.empty()) {
        if (auto page = std::dynamic_pointer_cast<LWImagePreviewCell>(cells.front()))
            moving = page->imagePreiew()->imageView();
    }
    currentImageView = moving;
    const auto finish = [self, moving](bool) {
        if (moving) moving->removeFromSuperview();
        self->dismissViewControllerAnimated(false);
    };
    if (moving && window) {
        const CGRect inWindow = moving->convertRectToView(moving->bounds(), nullptr);
        moving->removeFromSuperview();
        moving->setFrame(inWindow);
        window->addSubview(moving);
    }
    auto root = view();
    const auto outer = outerView;
    if (moving && outer && outer->superview()) {
        const CGRect target = outer->superview()->convertRectToView(outer->frame(), nullptr);
        moving->setContentMode(outer->contentMode());
        moving->setClipsToBounds(true);
        UIView::animateWithDuration(kAnimationSeconds, [moving, root, target] {
            moving->setFrame(target);
            root->setAlpha(0);
        }, finish);
        return;
    }
    UIView::animateWithDuration(kAnimationSeconds, [moving, root] {
        if (moving) moving->setAlpha(0);
        root->setAlpha(0);
    }, finish);
}

// ------------------------------------------------------------ local

std::shared_ptr<JQLocalImageBrowser> JQLocalImageBrowser::initWithImages(
    const std::vector<std::shared_ptr<UIImage>>& images, const std::vector<std::shared_ptr<UIView>>& views,
    bool withDeletion) {
    auto browser = std::make_shared<JQLocalImageBrowser>();
    for (const auto& image : images) browser->models.push_back({image, withDeletion});
    browser->contructWithViews(views);
    browser->loadBottomView();
    return browser;
}

const std::shared_ptr<UILabel>& JQLocalImageBrowser::bottomLabel() {
    if (!bottomLabel_) {
        bottomLabel_ = std::make_shared<UILabel>();
        bottomLabel_->setTextColor(UIColor::whiteColor());
        bottomLabel_->setFont(JQStyleSpec::fontWithCode("18_regular").value_or(UIFont::systemFontOfSize(18)));
    }
    return bottomLabel_;
}

void JQLocalImageBrowser::loadBottomView() {
    const CGRect b = view()->bounds();
    bottomBar_ = std::make_shared<UIView>(CGRectMake(0, b.size.height - 68, b.size.width, 68));
    bottomBar_->setBackgroundColor(JQStylePaletteColor("blackmask").colorWithAlphaComponent(0.5));
    bottomBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(bottomBar_);
    auto label = bottomLabel();
    label->setText("1/" + std::to_string(models.size()));
    label->sizeToFit();
    label->setCenter(CGPointMake(b.size.width / 2, 34));
    bottomBar_->addSubview(label);
}

void JQLocalImageBrowser::scrollToIndex(unsigned long page) {
    auto label = bottomLabel();
    label->setText(std::to_string(page + 1) + "/" + std::to_string(models.size()));
    label->sizeToFit();
    label->setCenter(CGPointMake(bottomBar_ ? bottomBar_->bounds().size.width / 2 : 0, 34));
}

std::shared_ptr<UICollectionViewCell> JQLocalImageBrowser::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    const long page = indexPath.section();
    auto cell = dequeuePage(collectionView, indexPath);
    if (!cell) return cell;
    auto preview = cell->imagePreiew();
    const auto& item = models[size_t(page)];
    if (item.withDeletion && !view()->viewWithTag(9999)) {
        auto trash = UIButton::buttonWithType(UIButtonType::Custom);
        trash->setTag(9999);
        trash->setImage(UIImage_jq_imageNamed("shoppingcart_cart_trashcan", "JQUI"), UIControlStateNormal);
        trash->setContentMode(UIViewContentMode::ScaleAspectFill);
        trash->setAccessibilityLabel("local_browser_delete");
        std::weak_ptr<JQLocalImageBrowser> weak = self_as<JQLocalImageBrowser>();
        trash->addActionForControlEvents(
            [weak](UIControl&) {
                if (auto held = weak.lock()) held->actionButtonClicked();
            },
            UIControlEventTouchUpInside);
        const CGRect b = view()->bounds();
        // 18 wide, 10 more each way to touch.
        trash->setFrame(CGRectMake(b.size.width - 15 - 18 - 10, b.size.height - 34 - 9 - 10, 38, 38));
        view()->addSubview(trash);
    }
    auto imageView = preview->imageView();
    imageView->setImage(item.img);
    imageView->sizeToFit();
    JQFitImageViewToScreen(*imageView);
    imageView->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
    if (showTag) {
        showTag = false;
        showImageAnimation(imageView, page);
    }
    currentImageView = imageView;
    return cell;
}

void JQLocalImageBrowser::actionButtonClicked() {
    if (auto action = actionDelegate.lock())
        if (selectedIndex < models.size()) action->actionDidClickedAtIndex(models[selectedIndex].img);
    dismiss();
}
