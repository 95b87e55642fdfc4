/*
 * Slides a sheet of avatar tiles up over a dimmed backdrop and reports the tile the user settles
 * on. The chosen state lives in the shared model objects, not in the grid: a tap rewrites their
 * selected flags and reloads the tiles, and confirm later reads the flags back. The views are made
 * by getters on first use, which setModels sets off, so the sheet must already be held by a
 * shared_ptr. Showing and dismissing only move the white body and change the backdrop's colour,
 * until the end of a dismissal takes the sheet out of its parent.
 */
#include "QVSetting/Classes/Avatar/QVSelectAvatarView.h"


#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIView+JQFrame.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVLog/QVLogger.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarCell.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITouch.h"

// The confirm button reaches its target by this name, so it must stay the same as the one
// confirmBtn passes to addTarget.
OBJC_REGISTER(QVSelectAvatarView, [](objc::Class* c) { c->addMethod("confirm", &QVSelectAvatarView::confirm); });

namespace {

using C = JQStyleConfiguration;
constexpr const char* kAvatarCellIdentifier = "QVSelectAvatarCell";

CGFloat screenHeight() { return UIScreen::mainScreen()->bounds().size.height; }

}  // namespace

QVSelectAvatarView::QVSelectAvatarView() {
    setBackgroundColor(JQStylePaletteColor(&C::black));
    setFrame(UIScreen::mainScreen()->bounds());
}

QVSelectAvatarView::~QVSelectAvatarView() {
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVSetting", "QVSelectAvatarView dealloc");
}

// The sheet is drawn for a phone: 261.5 points above the home indicator's
// area on every phone width. Its grid scales with the width, so on a screen
// so wide (an iPad) that the confirm button would end below the sheet, the
// sheet grows to hold the button with the design's 18.5 points below it.
CGFloat QVSelectAvatarView::contentHeight() {
    // With a 34-point safe area the designed height is 295.5, and the fixed parts of buttonBottom
    // add up to 108.5, so a grid of up to 187 points fits. A grid of 200 puts the button's end at
    // 308.5, and the sheet becomes 308.5 + 18.5 + 34 = 361 points high.
    const CGFloat designed = JQSafeAreaBottomHeight() + 261.5;
    const CGFloat grid = 2 * QVSelectAvatarCell::cellHeight() + QVSelectAvatarCell::cellVerticalGap();
    const CGFloat buttonBottom = 35 + grid + 28.5 + 45;
    if (buttonBottom <= designed) return designed;
    return buttonBottom + 18.5 + JQSafeAreaBottomHeight();
}
CGFloat QVSelectAvatarView::contentY() { return screenHeight() - contentHeight(); }

// With a null superView the sheet is still made and filled but attached to nothing, so the
// returned pointer is then what the caller has to keep and add to a view. The sheet is made with
// make_shared because setModels hands out shared pointers to it.
std::shared_ptr<QVSelectAvatarView> QVSelectAvatarView::showOnSuperView(
    const std::shared_ptr<UIView>& superView, const std::vector<std::shared_ptr<QVSelectAvatarModel>>& models) {
    auto sheet = std::make_shared<QVSelectAvatarView>();
    sheet->setModels(models);
    if (superView) superView->addSubview(sheet);
    return sheet;
}

void QVSelectAvatarView::buildOnce() {
    if (built_) return;
    built_ = true;
    // The recogniser needs the sheet as its delegate, which exists only once
    // the sheet is owned; so the parts are made on first use, not in the
    // constructor.
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // Weak, because the sheet holds the recogniser and the recogniser holds this block; a strong
    // pointer here would keep the sheet alive after its owner let it go.
    std::weak_ptr<QVSelectAvatarView> weakSelf = self_as<QVSelectAvatarView>();
    tap->addActionBlock([weakSelf](UIGestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->tapAction();
    });
    // As the delegate the sheet is asked about touches in gestureRecognizerShouldReceiveTouch,
    // which keeps taps on the tiles and the button from closing it.
    tap->setDelegate(self_as<QVSelectAvatarView>());
    addGestureRecognizer(tap);
    contentView();
    collectionView();
    confirmBtn();
}

const std::shared_ptr<UIView>& QVSelectAvatarView::contentView() {
    if (contentView_) return contentView_;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The top edge starts at the bottom of the screen, so the body is out of sight until show
    // moves it up.
    contentView_ = std::make_shared<UIView>(CGRectMake(0, screenHeight(), width, contentHeight()));
    contentView_->setBackgroundColor(JQStylePaletteColor(&C::white));
    // The corners are worked out from the bounds passed here, so the frame must have its final
    // size first.
    addRoundedCornersWithRadiiViewRect(*contentView_, UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(8, 8),
                                       contentView_->bounds());
    addSubview(contentView_);
    buildOnce();
    return contentView_;
}

const std::shared_ptr<UICollectionView>& QVSelectAvatarView::collectionView() {
    if (collectionView_) return collectionView_;
    const auto& content = contentView();
    // On a 375-point screen this is 375 - 75 = 300. If a tile were 66 points wide, the spacing
    // below would be (300 - 264) / 3 = 12, and four tiles with three gaps would fill the 300
    // points.
    const CGFloat gridWidth = UIScreen::mainScreen()->bounds().size.width - 2 * kLeftRightGap;
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(QVSelectAvatarCell::cellVerticalGap());
    layout->setItemSize(CGSizeMake(QVSelectAvatarCell::cellWidth(), QVSelectAvatarCell::cellHeight()));
    // Four columns exactly: the room left by four tiles is shared by the
    // three gaps between them.
    layout->setMinimumInteritemSpacing((gridWidth - 4 * QVSelectAvatarCell::cellWidth()) / 3);
    // The same sum as the grid in contentHeight. The two must change together, or the sheet's
    // height no longer fits what is laid out in it.
    const CGFloat gridHeight = 2 * QVSelectAvatarCell::cellHeight() + QVSelectAvatarCell::cellVerticalGap();
    // Placed where its constraints put it from the start, so that the first
    // layout of the grid already has its width.
    collectionView_ = std::make_shared<UICollectionView>(CGRectMake(kLeftRightGap, 35, gridWidth, gridHeight), layout);
    collectionView_->setBackgroundColor(JQStylePaletteColor(&C::clear));
    collectionView_->setContentInset(UIEdgeInsetsZero);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    auto self = self_as<QVSelectAvatarView>();
    collectionView_->setDelegate(self);
    collectionView_->setDataSource(self);
    collectionView_->registerClassForCellWithReuseIdentifier<QVSelectAvatarCell>(kAvatarCellIdentifier);
    content->addSubview(collectionView_);
    KVLayout::make(collectionView_, [&](KVConstraintMaker& m) {
        m.top.equalTo(content).offset(35);
        m.left.equalTo(content).offset(kLeftRightGap);
        m.right.equalTo(content).offset(-kLeftRightGap);
        m.height.equalTo(gridHeight);
    });
    return collectionView_;
}

const std::shared_ptr<JQButton>& QVSelectAvatarView::confirmBtn() {
    if (confirmBtn_) return confirmBtn_;
    const auto& content = contentView();
    const auto& grid = collectionView();
    confirmBtn_ = std::make_shared<JQButton>();
    confirmBtn_->setNormalBackgroundColor(UIColor_colorWithString("C5A866"));
    confirmBtn_->setTitle("确认选择", UIControlStateNormal);
    confirmBtn_->setTitleColor(JQStylePaletteColor(&C::white), UIControlStateNormal);
    confirmBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    confirmBtn_->layer()->setCornerRadius(3);
    confirmBtn_->setClipsToBounds(true);
    confirmBtn_->addTarget(shared_from_this(), "confirm", UIControlEventTouchUpInside);
    content->addSubview(confirmBtn_);
    // The 28.5 and 45 used here are also added up in contentHeight to find where the button ends,
    // so a change in one place needs the same change in the other.
    KVLayout::make(confirmBtn_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(grid)).offset(28.5);
        m.left.equalTo(KVLayout::left(grid));
        m.right.equalTo(KVLayout::right(grid));
        m.height.equalTo(45);
    });
    return confirmBtn_;
}

// The vector is copied but the models are shared with the caller, so a mark made in the grid is
// also seen through the caller's own pointers.
void QVSelectAvatarView::setModels(const std::vector<std::shared_ptr<QVSelectAvatarModel>>& models) {
    // Stored before the reload, because the grid asks for its count and tiles from models_.
    models_ = models;
    collectionView()->reloadData();
    confirmBtn()->setUserInteractionEnabled(true);
}

void QVSelectAvatarView::show() {
    const auto& content = contentView();
    // Puts the body back below the screen first, so the slide starts from the bottom wherever an
    // earlier animation left it.
    setY(*content, screenHeight());
    UIView::animateWithDuration(kAnimationDuration, [this, content] {
        setBackgroundColor(UIColor_colorWithHexString("000000", 0.8f));
        // On an 812-point screen with a 34-point safe area and the designed height of 295.5, the
        // body slides from y 812 to y 516.5.
        setY(*content, contentY());
    });
}

// The sheet leaves its parent only when the slide has ended, so the movement stays visible. An
// owner that keeps the sheet must add it to a view again before the next show, since show does not
// do that.
void QVSelectAvatarView::dismiss() {
    const auto& content = contentView();
    std::weak_ptr<QVSelectAvatarView> weakSelf = self_as<QVSelectAvatarView>();
    UIView::animateWithDuration(
        kAnimationDuration,
        [this, content] {
            setBackgroundColor(UIColor_colorWithHexString("000000", 0));
            setY(*content, screenHeight());
        },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->removeFromSuperview();
        });
}

// Takes the first marked model in list order, so if the list arrived with several marked, the
// later ones are ignored until a tap leaves a single mark.
void QVSelectAvatarView::confirm() {
    std::shared_ptr<QVSelectAvatarModel> marked;
    for (const auto& model : models_) {
        if (model && model->isSelected()) {
            marked = model;
            break;
        }
    }
    // Without a callback a confirmation does nothing at all; even the toast for a missing choice
    // is skipped.
    if (!selectCallBack_) return;
    if (marked) {
        // A copy: the owner may replace the callback (or let the sheet go)
        // while it runs.
        SelectCallBack callBack = selectCallBack_;
        callBack(marked);
        return;
    }
    if (auto top = JQRouter::instance()->topVisibleViewController()) showToastWithText(top->view(), "未选定头像");
}

void QVSelectAvatarView::tapAction() { dismiss(); }

// Null entries are counted too, which keeps item numbers equal to positions in models_; the
// selection code relies on that.
long QVSelectAvatarView::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(models_.size());
}

std::shared_ptr<UICollectionViewCell> QVSelectAvatarView::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVSelectAvatarCell>(kAvatarCellIdentifier, indexPath);
    // An index outside the list returns the tile without handing it a model, rather than reading
    // past the end of models_.
    if (cell && indexPath.item() >= 0 && indexPath.item() < static_cast<long>(models_.size()))
        cell->setModel(models_[static_cast<size_t>(indexPath.item())]);
    return cell;
}

void QVSelectAvatarView::collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView,
                                                               const NSIndexPath& indexPath) {
    // Clears the grid's own selection, since the visible mark comes from the models.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    // Works like a radio group: tapping item 2 of five sets models_[2] and clears the other four.
    // Tapping the marked tile again leaves it marked, so a choice can be moved but not undone.
    for (size_t i = 0; i < models_.size(); ++i)
        if (models_[i]) models_[i]->selected = static_cast<long>(i) == indexPath.item();
    // The tiles read the flags only in setModel, so they have to be configured again for the mark
    // to move.
    collectionView->reloadData();
}

// Returning false keeps the touch from the closing tap, while the tile or button under the finger
// still gets it. With no touch or no body to compare against, the touch is let through.
bool QVSelectAvatarView::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch* touch) {
    if (!touch || !contentView_) return true;
    // The touched view is known only once the touch is delivered; where it
    // lies tells the same: on the white sheet (or anything on it) or not.
    if (auto touched = touch->view(); touched && touched->isDescendantOfView(contentView_.get())) return false;
    // The point is taken in the body's own coordinates. With the body at y 516.5, a touch at
    // screen y 600 becomes 83.5, lies inside and is refused; one at 300 becomes -216.5, lies
    // outside and closes the sheet.
    return !CGRectContainsPoint(contentView_->bounds(), touch->locationInView(contentView_.get()));
}
