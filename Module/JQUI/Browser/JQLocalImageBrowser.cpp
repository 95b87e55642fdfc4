/*
 * Shows pictures held in memory above a bar reading "page/total", with an optional delete button.
 * The models are filled once at creation; cells read them by section, and the label follows the
 * scrolling through scrollToIndex. The delete button passes the selected picture to the delegate
 * and closes the browser without changing the models.
 */
#include "JQUI/Browser/JQLocalImageBrowser.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Views/JQButton.h"

OBJC_REGISTER(JQLocalImageBrowser);

std::shared_ptr<JQLocalImageBrowser> JQLocalImageBrowser::initWithImages(
    const std::vector<std::shared_ptr<UIImage>>& images, const std::vector<std::shared_ptr<UIView>>& views,
    bool withDeletion) {
    auto browser = std::make_shared<JQLocalImageBrowser>();
    for (const auto& image : images) browser->models.push_back({image, withDeletion});
    // The models must be in place by now: the data source set here counts them, and the bottom bar
    // prints their total.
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
    // The bar follows the view's width and stays at its bottom edge when the view is resized.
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
    // Pages count from 0 and the label from 1, so page 2 of 5 reads "3/5". Going from "9/10" to
    // "10/10" widens the text, hence the new size and centre; 34 is half the bar's height.
    label->setText(std::to_string(page + 1) + "/" + std::to_string(models.size()));
    label->sizeToFit();
    label->setCenter(CGPointMake(bottomBar_ ? bottomBar_->bounds().size.width / 2 : 0, 34));
}

std::shared_ptr<UICollectionViewCell> JQLocalImageBrowser::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    const long page = indexPath.section();
    auto cell = dequeuePage(collectionView, indexPath);
    // A null cell also stands for a section outside the models, so the indexing below depends on
    // this return.
    if (!cell) return cell;
    auto preview = cell->imagePreiew();
    const auto& item = models[size_t(page)];
    // This method runs for every page, but the button sits on the browser's view and serves them
    // all; finding its tag prevents a second one.
    if (item.withDeletion && !view()->viewWithTag(kDeleteButtonTag)) {
        auto trash = std::make_shared<JQButton>();
        setEnlargeEdge(*trash, 10);
        trash->setImage(UIImage_jq_imageNamed("shoppingcart_cart_trashcan", "JQUI"), UIControlStateNormal);
        trash->imageView()->setContentMode(UIViewContentMode::ScaleAspectFill);
        trash->setTag(kDeleteButtonTag);
        trash->setAccessibilityLabel("local_browser_delete");
        // The browser's view owns the button, so a strong capture would keep the browser alive.
        std::weak_ptr<JQLocalImageBrowser> weak = self_as<JQLocalImageBrowser>();
        trash->addActionForControlEvents(
            [weak](UIControl&) {
                if (auto held = weak.lock()) held->actionButtonClicked();
            },
            UIControlEventTouchUpInside);
        // 18 points wide, 15 in from the right edge, level with the label.
        const CGRect b = view()->bounds();
        // In a view 667 high the bar starts at 599 and its middle is 633, the same as the
        // fallback's 667 - 34; the button's top is then 624.
        const CGFloat labelMiddle = bottomBar_ ? CGRectGetMidY(bottomBar_->frame()) : b.size.height - 34;
        trash->setFrame(CGRectMake(b.size.width - 15 - 18, labelMiddle - 9, 18, 18));
        trash->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
        view()->addSubview(trash);
    }
    auto imageView = preview->imageView();
    imageView->setImage(item.img);
    // A reused view has the last picture's size. Taking the new picture's own size first gives the
    // fitting step the right proportions.
    imageView->sizeToFit();
    JQFitImageViewToScreen(*imageView);
    imageView->setCenter(CGPointMake(preview->bounds().size.width / 2, preview->bounds().size.height / 2));
    // Only the first page opens with the animation, and the flag is cleared first so that later
    // cells skip it. The picture has to be fitted and centred by now, because its frame is where
    // the animation ends.
    if (showTag) {
        showTag = false;
        showImageAnimation(imageView, page);
    }
    currentImageView = imageView;
    return cell;
}

void JQLocalImageBrowser::actionButtonClicked() {
    // The delegate is held weakly; if it is gone, or there is no such page, the browser just
    // closes. The picture is handed over before the closing starts.
    if (auto action = actionDelegate.lock())
        if (selectedIndex < models.size()) action->actionDidClickedAtIndex(models[selectedIndex].img);
    dismiss();
}
