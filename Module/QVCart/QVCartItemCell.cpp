/*
 * Builds, lays out and fills one cart line and passes the user's actions on. The constructor
 * creates the views, layoutSubviews places them, and setModel copies a line's values into them.
 * Checking, deleting and changing the quantity go to the weakly held delegate and leave the model
 * untouched; the shown values follow when a model is set again. Taps and appearances are recorded
 * with parameters taken from the same model.
 */
#include "QVCart/QVCartItemCell.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVCart/QVCartImages.h"
#include "QVCart/QVCartStyle.h"
#include "QVCart/QVCartStatistics.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVCartItemCell);

namespace {
using namespace qvcart;
}  // namespace

QVCartItemCell::QVCartItemCell() { build(); }

void QVCartItemCell::build() {
    if (built_) return;
    built_ = true;
    contentView()->setClipsToBounds(true);
    const CGFloat plane = screenWidth() - 20;

    scrollView_ = std::make_shared<UIScrollView>();
    scrollView_->setBackgroundColor(UIColor::whiteColor());
    scrollView_->setPagingEnabled(true);
    scrollView_->setBounces(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    // On a 375-point screen the plane is 355 wide and the content 427, so a cell as wide as the
    // plane can scroll by exactly 72, the width of the delete button.
    scrollView_->setContentSize(CGSizeMake(plane + kDeleteWidth, kHeight));
    contentView()->addSubview(scrollView_);

    materView_ = std::make_shared<UIView>();
    materView_->setBackgroundColor(UIColor::whiteColor());
    materView_->setFrame(CGRectMake(0, 0, plane, kHeight));
    materView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(materView_);
    // The handler holds a plain this: build() runs in the constructor, where no shared_ptr owns
    // the cell yet, and a strong reference would let the cell keep itself alive through its own
    // subview.
    addTapActionWithBlock(materView_, [this](UIGestureRecognizer&) { cellTaped(); });

    actionBtn_ = std::make_shared<JQButton>();
    actionBtn_->setFrame(CGRectMake(plane, 0, kDeleteWidth, kHeight));
    actionBtn_->setTitle("删除", UIControlStateNormal);
    actionBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    for (auto state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled})
        actionBtn_->setTitleColor(UIColor::whiteColor(), state);
    actionBtn_->setNormalBackgroundColor(rgb(207, 45, 38));
    actionBtn_->setHighlightedBackgroundColor(rgb(186, 40, 34));
    actionBtn_->setDisabledBackgroundColor(rgb(204, 204, 204));
    actionBtn_->setNormalBorderColor(UIColor::clearColor());
    actionBtn_->setHighlightedBorderColor(UIColor::clearColor());
    actionBtn_->setDisabledBorderColor(UIColor::clearColor());
    actionBtn_->setClipsToBounds(true);
    actionBtn_->addActionForControlEvents([this](UIControl&) { deleteClicked(); }, UIControlEventTouchUpInside);
    scrollView_->addSubview(actionBtn_);

    check_ = UIButton::buttonWithType(UIButtonType::Custom);
    check_->setImage(QVCartImageNamed("cart_deselected"), UIControlStateNormal);
    check_->setImage(QVCartImageNamed("cart_selected"), UIControlStateSelected);
    check_->setImage(QVCartImageNamed("cart_selection_disable"), UIControlStateDisabled);
    check_->setAccessibilityLabel("选择商品");
    setEnlargeEdge(*check_, 10);
    check_->addActionForControlEvents([this](UIControl&) { checkClicked(); }, UIControlEventTouchUpInside);
    materView_->addSubview(check_);

    imgv_ = std::make_shared<UIImageView>();
    materView_->addSubview(imgv_);
    invalidCover_ = std::make_shared<UIView>();
    invalidCover_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    invalidCover_->layer()->setCornerRadius(29);
    invalidCover_->setHidden(true);
    materView_->addSubview(invalidCover_);
    invalidText_ = std::make_shared<UILabel>();
    invalidText_->setFont(UIFont::systemFontOfSize(14));
    invalidText_->setTextColor(UIColor::whiteColor());
    invalidText_->setTextAlignment(NSTextAlignmentCenter);
    invalidCover_->addSubview(invalidText_);

    title_ = std::make_shared<UILabel>();
    title_->setFont(UIFont::systemFontOfSize(15));
    title_->setTextColor(rgb(51, 51, 51));
    title_->setNumberOfLines(2);
    materView_->addSubview(title_);
    price_ = std::make_shared<UILabel>();
    price_->setFont(UIFont::boldSystemFontOfSize(16));
    price_->setTextColor(rgb(51, 51, 51));
    materView_->addSubview(price_);

    quantityEditorView_ = std::make_shared<QVCartQuantityEditorView>();
    materView_->addSubview(quantityEditorView_);
}

void QVCartItemCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGFloat plane = screenWidth() - 20;
    scrollView_->setFrame(contentView()->bounds());
    materView_->setFrame(CGRectMake(0, 0, plane, kHeight));
    actionBtn_->setFrame(CGRectMake(plane, 0, kDeleteWidth, kHeight));
    const CGFloat mid = kHeight / 2;
    check_->setFrame(CGRectMake(10, mid - 9, 18, 18));
    // With mid at 57 the picture spans y 10 to 100, and the cover, 58 wide at x 54 and y 26,
    // shares its centre at (83, 55).
    imgv_->setFrame(CGRectMake(38, mid - 2 - 45, 90, 90));
    invalidCover_->setFrame(CGRectMake(38 + 16, mid - 2 - 29, 58, 58));
    invalidText_->setFrame(CGRectMake(0, 0, 58, 58));
    const CGFloat textX = 38 + 90 + 10;
    title_->setFrame(CGRectMake(textX, imgv_->frame().origin.y + 6, plane - 10 - textX, 42));
    const CGFloat editorW = QVCartQuantityEditorView::viewWidth(), editorH = QVCartQuantityEditorView::viewHeight();
    quantityEditorView_->setFrame(CGRectMake(plane - 10 - editorW, kHeight - 17 - editorH, editorW, editorH));
    // Needs the editor's new frame: the price ends 10 points to the left of it, and both have
    // their lower edge at y 97.
    price_->setFrame(CGRectMake(textX, kHeight - 17 - 22, quantityEditorView_->frame().origin.x - 10 - textX, 22));
}

void QVCartItemCell::setModel(const QVCartItemModelPtr& model) {
    model_ = model;
    // A null model is stored but the views keep their old content; the handlers test model_ before
    // using it.
    if (!model) return;
    // Clears the picture of the line shown before, which a reused cell would otherwise keep, for
    // good if pic is empty.
    imgv_->setImage(nullptr);
    if (!model->pic.empty()) jq_setImageWithURL(imgv_, model->pic);
    title_->setText(model->itemName);
    price_->setText(model->priceAndUnit);
    // The view type is 0 for an invalid line whatever its other flags, 1 when neither sign works,
    // 2 for plus only, 3 for minus only and 4 for both. A valid line with canPlus true and
    // canMinus false gets 2.
    int64_t type = 0;
    if (!model->invalid) {
        if (model->canPlus && model->canMinus) type = 4;
        else if (model->canPlus) type = 2;
        else if (model->canMinus) type = 3;
        else type = 1;
    }
    quantityEditorView_->setViewType(type);
    quantityEditorView_->setCartItemId(model->id);
    quantityEditorView_->setNumber(model->cnt);
    // Done here and not in build() because shared_from_this() needs a shared_ptr that already owns
    // the cell; setModel must not be called with a model on a cell held any other way.
    quantityEditorView_->setDelegate(std::dynamic_pointer_cast<QVCartQuantityEditorViewDelegate>(shared_from_this()));
    check_->setEnabled(model->canCheck);
    check_->setSelected(model->checked);
    // The cover follows the text of invalidTip, not the invalid flag.
    invalidCover_->setHidden(model->invalidTip.empty());
    invalidText_->setText(model->invalidTip);
    scrollView_->setContentOffset(CGPointMake(0, 0), false);
    scrollView_->setScrollEnabled(!model->slideDisable);
}

void QVCartItemCell::checkClicked() {
    auto delegate = delegate_.lock();
    if (!delegate || !model_ || !check_->isEnabled()) return;
    // Asks for the opposite of what the box shows without flipping it, so the box keeps its state
    // until a model with the new one is set.
    delegate->updateByIds({model_->id}, !check_->isSelected());
}

void QVCartItemCell::deleteClicked() {
    // Closes the line first, so it does not stay open when there is no delegate to ask.
    scrollView_->setContentOffset(CGPointMake(0, 0), false);
    auto delegate = delegate_.lock();
    if (!delegate || !model_) return;
    delegate->deleteByIds({model_->id});
}

void QVCartItemCell::cellTaped() {
    if (scrollView_->contentOffset().x > 0) {
        scrollView_->setContentOffset(CGPointMake(0, 0), true);
        return;
    }
    if (!model_) return;
    QVCartStatistics::recordEvent("click_shoppingcart_item", statisticsParameters());
    JQRouter::instance()->pushViewControllerByUrl(model_->itemDetail);
}

void QVCartItemCell::didEditorNumber(int64_t number, int64_t cartItemId, int64_t operation) {
    auto delegate = delegate_.lock();
    if (!delegate || !model_) return;
    delegate->updateCount(number, cartItemId, operation);
}

void QVCartItemCell::didMoveToWindow() {
    UICollectionViewCell::didMoveToWindow();
    // The flag sits on the shared model and not on the cell, so a line shown again by another cell
    // is not recorded twice.
    if (!model_ || model_->isExpored) return;
    QVCartStatistics::recordEvent("show_shoppingcart_item", statisticsParameters());
    model_->isExpored = true;
}

// Callers must have checked model_, which is dereferenced here. An absent id is sent as empty
// text, and status is the text "true" for a line that is not invalid.
nlohmann::json QVCartItemCell::statisticsParameters() const {
    return {{"shopid", model_->shopId.value_or("")},
            {"itemid", model_->skuId.value_or("")},
            {"status", model_->invalid ? "false" : "true"}};
}
