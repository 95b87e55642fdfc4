/*
 * Shows the user's orders as one line of entries, each an icon with a title, a count badge and an
 * optional divider. Binding the row stores the model and reloads the collection view, which then
 * calls back into the row for the number of entries, their sizes and their cells. Each cell fills
 * itself from its entry model and works out the badge width in two steps: the wanted width at
 * binding, then a limit from the item's real width at layout. A tap goes through the row, which
 * records it and opens the entry's address.
 */
#include "QVMine/Classes/Cells/QVMineOrderCell.h"

#include <algorithm>
#include <cmath>

#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVMine/Classes/Support/QVMineImages.h"
#include "QVMine/Classes/Support/QVMineStatistics.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVMineOrderItemCell);
OBJC_REGISTER(QVMineOrderCell);

namespace {

// Registration and dequeuing must use the same identifier, so both read it from here.
const std::string kOrderItemIdentifier = "QVMineOrderItemCell";

// Shared by the show and click events, so both name an entry the same way; a missing title is sent
// as an empty string.
nlohmann::json orderEventParameters(const QVMineOrderModel& model) { return {{"name", model.title.value_or("")}}; }

}  // namespace

// ------------------------------------------------------------ item

QVMineOrderItemCell::QVMineOrderItemCell() {
    // The badge is centred 2 points below the cell's top edge and reaches over it, so neither the
    // cell nor its content view may clip.
    setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
}

const std::shared_ptr<UIImageView>& QVMineOrderItemCell::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = std::make_shared<UIImageView>();
        // The badge is a child of the icon, centred on its top right corner, so clipping here
        // would cut off most of it.
        iconImageView_->setClipsToBounds(false);
        contentView()->addSubview(iconImageView_);
        KVLayout::make(iconImageView_, [&](KVConstraintMaker& m) {
            m.top.equalToSuperview().offset(2);
            m.centerX.equalToSuperview();
            m.size.equalTo(CGSizeMake(24, 24));
        });
    }
    return iconImageView_;
}

const std::shared_ptr<UILabel>& QVMineOrderItemCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(UIFont::systemFontOfSize(12));
        titleLabel_->setTextColor(QVMineTextColor());
        contentView()->addSubview(titleLabel_);
        KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
            m.centerX.equalTo(KVLayout::centerX(iconImageView()));
            m.bottom.equalToSuperview().offset(-2);
            m.height.equalTo(18);
        });
    }
    return titleLabel_;
}

const std::shared_ptr<UILabel>& QVMineOrderItemCell::countLabel() {
    if (!countLabel_) {
        countLabel_ = std::make_shared<UILabel>();
        countLabel_->setFont(UIFont::systemFontOfSize(10));
        countLabel_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::red));
        countLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::white));
        countLabel_->setClipsToBounds(true);
        countLabel_->layer()->setCornerRadius(7);
        countLabel_->setTextAlignment(NSTextAlignmentCenter);
        iconImageView()->addSubview(countLabel_);
        KVLayout::make(countLabel_, [&](KVConstraintMaker& m) {
            m.centerY.equalTo(KVLayout::top(iconImageView()));
            m.centerX.equalTo(KVLayout::right(iconImageView()));
            m.height.equalTo(kBadgeHeight);
            // Only a starting value: applyBadgeWidth updates this constraint once the count is
            // known.
            m.width.equalTo(kBadgeHeight);
        });
    }
    return countLabel_;
}

const std::shared_ptr<UIView>& QVMineOrderItemCell::verticalSeperatedLine() {
    if (!verticalSeperatedLine_) {
        verticalSeperatedLine_ = std::make_shared<UIView>();
        verticalSeperatedLine_->setBackgroundColor(UIColor_colorWithHexString("D9D9D9", 1));
        contentView()->addSubview(verticalSeperatedLine_);
        KVLayout::make(verticalSeperatedLine_, [&](KVConstraintMaker& m) {
            m.top.left().bottom().equalToSuperview();
            m.width.equalTo(1);
        });
    }
    return verticalSeperatedLine_;
}

void QVMineOrderItemCell::applyBadgeWidth() {
    // Centred on the icon's right edge, which sits 12 points right of the
    // item's middle: the badge may take twice the room from there to the edge.
    const CGFloat room = bounds().size.width > 0 ? std::max<CGFloat>(kBadgeHeight, bounds().size.width - 24) : badgeWidth_;
    // An item 75 wide has its middle at 37.5 and the badge centre at 49.5, which leaves 25.5 to
    // the edge and so 75 - 24 = 51 of room: a wanted 28 stays 28, a wanted 60 becomes 51. Before
    // the first layout the width is 0 and the wanted width is used unlimited.
    const CGFloat width = std::min(badgeWidth_, room);
    KVLayout::update(countLabel(), [&](KVConstraintMaker& m) { m.width.equalTo(width); });
}

void QVMineOrderItemCell::layoutSubviews() {
    // The item's width is known here, so the limit is worked out again before the base class lays
    // out. Testing the field keeps an unbound cell from building a badge just for layout.
    if (countLabel_) applyBadgeWidth();
    UICollectionViewCell::layoutSubviews();
}

// A null model clears the stored one but leaves the views as they were.
void QVMineOrderItemCell::setViewModel(const std::shared_ptr<QVMineOrderItemCellModel>& model) {
    viewModel_ = model;
    if (!model) return;
    const QVMineOrderModel& record = model->model;
    // The iconUrl field has two meanings: with useIconName it is the name of a local image,
    // otherwise a web address to load.
    if (model->useIconName)
        iconImageView()->setImage(QVMineImageNamed(record.iconUrl.value_or("")));
    else
        jq_setImageWithURL(iconImageView(), JQWebImageURL(record.iconUrl.value_or("")));
    titleLabel()->setText(record.title.value_or(""));
    verticalSeperatedLine()->setHidden(!model->special);
    // The getter builds the badge on the first binding, which is why the lines below can use the
    // field. Visibility is set every time, since a reused cell may come from an entry with a
    // different count.
    countLabel()->setHidden(model->countIconHidden());
    countLabel_->setText(record.count.value_or(""));
    // One character sits in a circle; longer counts get a pill as wide as the text and 8 points.
    CGFloat width = kBadgeHeight;
    if (record.count && record.count->size() >= 2 && !model->countIconHidden()) {
        countLabel_->sizeToFit();
        // Measured after the text is set. A count of "12" that measures 11.3 points gives 12 + 8 =
        // 20; rounding up keeps the text from being cut.
        width = std::ceil(countLabel_->frame().size.width) + 8;
    }
    // Keeps the wanted width apart from the limited one, so a badge narrowed in a small item can
    // grow back when the item gets wider.
    badgeWidth_ = width;
    applyBadgeWidth();
    setNeedsLayout();
    // Reloads and scrolling bind the same entry again and again; the flag on the model limits the
    // event to its first showing.
    if (!model->exposed) {
        QVMineStatistics::recordEvent("show_mine_myorder", orderEventParameters(record));
        model->exposed = true;
    }
}

// ------------------------------------------------------------ row

QVMineOrderCell::QVMineOrderCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVMineCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
}

std::shared_ptr<QVMineOrderCellModel> QVMineOrderCell::orderModel() const {
    return std::dynamic_pointer_cast<QVMineOrderCellModel>(viewModel_);
}

const std::shared_ptr<UILabel>& QVMineOrderCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        titleLabel_->setTextColor(QVMineTextColor());
        titleLabel_->setText("我的订单");
        contentView()->addSubview(titleLabel_);
        KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
            m.top.equalToSuperview().offset(10);
            m.left.equalToSuperview().offset(20);
            m.right.lessThanOrEqualToSuperview();
            m.height.equalTo(24);
        });
    }
    return titleLabel_;
}

const std::shared_ptr<UICollectionView>& QVMineOrderCell::collectionView() {
    if (!collectionView_) {
        // Must not be reached from the constructor, where no shared pointer to the cell exists
        // yet.
        collectionView_ = QVMineMakeCollectionView(0, std::dynamic_pointer_cast<QVMineOrderCell>(shared_from_this()));
        // The badges reach above the entries.
        collectionView_->setClipsToBounds(false);
        collectionView_->registerClassForCellWithReuseIdentifier<QVMineOrderItemCell>(kOrderItemIdentifier);
        contentView()->addSubview(collectionView_);
        KVLayout::make(collectionView_, [&](KVConstraintMaker& m) {
            m.top.equalTo(KVLayout::bottom(titleLabel())).offset(23);
            m.left.right().equalToSuperview();
            // The parts fill the row from top to bottom: 10 + 24 + 23 + cellHeight() + 20, so the
            // row's height has to be 77 more than the entry height.
            m.height.equalTo(QVMineOrderItemCell::cellHeight());
            m.bottom.equalToSuperview().offset(-20);
        });
    }
    return collectionView_;
}

void QVMineOrderCell::setViewModel(const QVMineCellModelPtr& model) {
    QVMineCell::setViewModel(model);
    titleLabel()->setText("我的订单");
    // Drops the old entries; with no order model the count below is 0 and the line is empty.
    collectionView()->reloadData();
    setNeedsLayout();
}

void QVMineOrderCell::layoutSubviews() {
    QVMineCell::layoutSubviews();
    // Drawn above the header row, whose picture reaches into this one.
    if (auto parent = superview()) parent->bringSubviewToFront(std::static_pointer_cast<UIView>(shared_from_this()));
    // The corners are cut for the bounds passed in, so they are made again at each layout to
    // follow a change of size.
    addRoundedCornersWithRadiiViewRect(*this, UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(8, 8), bounds());
}

long QVMineOrderCell::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    auto model = orderModel();
    return model ? static_cast<long>(model->models.size()) : 0;
}

std::shared_ptr<UICollectionViewCell> QVMineOrderCell::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVMineOrderItemCell>(kOrderItemIdentifier, indexPath);
    auto model = orderModel();
    const auto index = static_cast<size_t>(indexPath.item());
    // The index is tested against the list bound now. The dequeued cell may still show another
    // entry, and setViewModel overwrites it.
    if (cell && model && index < model->models.size()) cell->setViewModel(model->models[index]);
    return cell;
}

CGSize QVMineOrderCell::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView, UICollectionViewLayout*,
                                                                   const NSIndexPath& indexPath) {
    auto model = orderModel();
    if (!model) return CGSizeZero;
    // The model divides the content view's width among the entries, while the height is the
    // collection view's own, so each entry fills the line.
    return CGSizeMake(model->itemWidth(static_cast<size_t>(indexPath.item()), contentView()->bounds().size.width),
                      collectionView->bounds().size.height);
}

void QVMineOrderCell::collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
    // Comes before the checks, so the entry is deselected even if there is nothing to open.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    auto model = orderModel();
    const auto index = static_cast<size_t>(indexPath.item());
    if (!model || index >= model->models.size()) return;
    // Holds its own reference, so the entry stays alive through the event and the page change even
    // if the row is bound to a new model meanwhile.
    const auto item = model->models[index];
    QVMineStatistics::recordEvent("click_mine_myorder", orderEventParameters(item->model));
    JQRouter::instance()->pushViewControllerByUrl(item->processedJumpUrl());
}
