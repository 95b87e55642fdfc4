/*
 * Draws two cards, one of coin figures and one of service entries, each a titled white panel
 * around a collection view. Setting a card's model stores it, makes the views and reloads the
 * collection, whose data source methods then read the stored model and hand one item model to each
 * item cell. Views are made on first use by their getters, and a getter calls the getters of the
 * views it is laid out against, so the order of first calls does not matter. Item widths derive
 * from the card's width, so the base card reloads its collection when the collection's size
 * changes.
 */
#include "QVMine/Classes/Cells/QVMineCardCells.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVMine/Classes/Support/QVMineImages.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVMineUserCoinItemCell);
OBJC_REGISTER(QVMineServiceItemCell);
OBJC_REGISTER(QVMineCardCell);
OBJC_REGISTER(QVMineUserCoinCell);
OBJC_REGISTER(QVMineServiceCell);

namespace {

const std::string kCoinItemIdentifier = "QVMineUserCoinItemCell";
const std::string kServiceItemIdentifier = "QVMineServiceItemCell";
// Where a coin figure starts in its item: 31/115 of the item's width.
constexpr CGFloat kFigureInset = 31.0 / 115.0;

std::shared_ptr<UILabel> makeCardLabel(CGFloat size, UIColor colour, UIFontWeight weight = UIFontWeightRegular) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSizeWeight(size, weight));
    label->setTextColor(std::move(colour));
    return label;
}

}  // namespace

// ------------------------------------------------------------ coin figure

const std::shared_ptr<UIView>& QVMineUserCoinItemCell::bgView() {
    if (!bgView_) {
        bgView_ = std::make_shared<UIView>();
        contentView()->addSubview(bgView_);
        KVLayout::make(bgView_, [&](KVConstraintMaker& m) {
            m.centerY.equalToSuperview();
            // The width known here may not be the final one; layoutSubviews sets this inset again.
            // An item 115 wide gets an inset of 31, one 230 wide gets 62.
            m.left.equalToSuperview().offset(bounds().size.width * kFigureInset);
            // To the item's right edge: the figure's whole width takes its tap.
            m.right.equalToSuperview();
            m.height.equalTo(36);
        });
        QVMineAddTap(*bgView_, [this] { tapContentAreaAction(); });
    }
    return bgView_;
}

const std::shared_ptr<UIImageView>& QVMineUserCoinItemCell::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = std::make_shared<UIImageView>();
        bgView()->addSubview(iconImageView_);
        KVLayout::make(iconImageView_, [&](KVConstraintMaker& m) {
            m.top.left().bottom().equalToSuperview();
            m.size.equalTo(CGSizeMake(36, 36));
        });
    }
    return iconImageView_;
}

const std::shared_ptr<UILabel>& QVMineUserCoinItemCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = makeCardLabel(12, QVMineTextColor());
        bgView()->addSubview(titleLabel_);
        KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
            // Title and value are both 16 high, one at the icon's top and one at its bottom, which
            // leaves 36 - 32 = 4 between them.
            m.top.equalTo(KVLayout::top(iconImageView()));
            // The text starts 36 + 5.5 = 41.5 from the figure's left edge. Asking for the icon
            // here also makes it, so there is a view to attach to.
            m.left.equalTo(KVLayout::right(iconImageView())).offset(5.5);
            m.right.lessThanOrEqualToSuperview();
            m.height.equalTo(16);
        });
    }
    return titleLabel_;
}

const std::shared_ptr<UILabel>& QVMineUserCoinItemCell::contentLabel() {
    if (!contentLabel_) {
        contentLabel_ = makeCardLabel(12, QVMineTextColor());
        bgView()->addSubview(contentLabel_);
        KVLayout::make(contentLabel_, [&](KVConstraintMaker& m) {
            m.left.equalTo(KVLayout::left(titleLabel()));
            m.bottom.equalTo(KVLayout::bottom(iconImageView()));
            m.height.equalTo(16);
        });
    }
    return contentLabel_;
}

const std::shared_ptr<UIImageView>& QVMineUserCoinItemCell::rightArrowImageView() {
    if (!rightArrowImageView_) {
        rightArrowImageView_ = std::make_shared<UIImageView>(QVMineImageNamed("mine_user_coin_item_right_arrow"));
        bgView()->addSubview(rightArrowImageView_);
        KVLayout::make(rightArrowImageView_, [&](KVConstraintMaker& m) {
            m.centerY.equalTo(KVLayout::centerY(contentLabel()));
            m.left.equalTo(KVLayout::right(contentLabel())).offset(7);
            // The value label has no right limit of its own. This one holds it back through the
            // arrow: its right edge stays at least 7 + 3.5 = 10.5 inside the figure.
            m.right.lessThanOrEqualToSuperview();
            m.size.equalTo(CGSizeMake(3.5, 7));
        });
    }
    return rightArrowImageView_;
}

void QVMineUserCoinItemCell::layoutSubviews() {
    // The item gets its size after it was made: the figure follows it.
    if (bgView_) KVLayout::update(bgView_, [&](KVConstraintMaker& m) {
        m.left.equalToSuperview().offset(bounds().size.width * kFigureInset);
    });
    // Comes after the inset update, so that this pass already lays the figure out with the new
    // offset.
    UICollectionViewCell::layoutSubviews();
}

void QVMineUserCoinItemCell::setViewModel(const std::shared_ptr<QVMineUserCoinItemCellModel>& model) {
    viewModel_ = model;
    // Without a model the views keep what they last showed, but a tap does nothing, as the stored
    // model is now null.
    if (!model) return;
    iconImageView()->setImage(QVMineImageNamed(model->imageName));
    titleLabel()->setText(model->title);
    contentLabel()->setText(model->valueText);
    // Set both ways on every call, since a reused cell may still carry the previous item's arrow
    // state.
    rightArrowImageView()->setHidden(!model->hasRightArrow);
    // Brings on layoutSubviews, which fits the inset to the width the item has by then.
    setNeedsLayout();
}

void QVMineUserCoinItemCell::tapContentAreaAction() {
    // A figure without a jump address stays on screen and ignores its tap.
    if (viewModel_ && !viewModel_->jumpUrl.empty()) JQRouter::instance()->pushViewControllerByUrl(viewModel_->jumpUrl);
}

// ------------------------------------------------------------ service entry

const std::shared_ptr<UIImageView>& QVMineServiceItemCell::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = std::make_shared<UIImageView>();
        contentView()->addSubview(iconImageView_);
        KVLayout::make(iconImageView_, [&](KVConstraintMaker& m) {
            m.top.equalToSuperview();
            m.centerX.equalToSuperview();
            m.size.equalTo(CGSizeMake(24, 24));
        });
    }
    return iconImageView_;
}

const std::shared_ptr<UILabel>& QVMineServiceItemCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = makeCardLabel(12, QVMineTextColor());
        contentView()->addSubview(titleLabel_);
        KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
            m.centerX.equalTo(KVLayout::centerX(iconImageView()));
            m.bottom.equalToSuperview();
            m.height.equalTo(18);
        });
    }
    return titleLabel_;
}

void QVMineServiceItemCell::setViewModel(const std::shared_ptr<QVMineServiceItemCellModel>& model) {
    viewModel_ = model;
    if (!model) return;
    const std::string icon = model->model.iconUrl.value_or("");
    // The same field holds either the name of a bundled image or a web address; the flag tells
    // which, so the two must be set together in the model.
    if (model->useIconName) iconImageView()->setImage(QVMineImageNamed(icon));
    else jq_setImageWithURL(iconImageView(), JQWebImageURL(icon));
    titleLabel()->setText(model->model.name.value_or(""));
    setNeedsLayout();
}

// ------------------------------------------------------------ card

QVMineCardCell::QVMineCardCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVMineCell(style, std::move(reuseIdentifier)) {
    // Cell and content view are both clear, so that only the rounded white panel shows and the
    // margins around it let the background through.
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    contentView()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
}

void QVMineCardCell::layoutSubviews() {
    QVMineCell::layoutSubviews();
    // Tests the field and not the getter: a layout pass before the first model must not create the
    // collection view.
    if (!collectionView_) return;
    const CGSize size = collectionView_->bounds().size;
    // Reloading on every pass would be wasted work and could bring on further layout passes. The
    // size is remembered before the reload, so a pass that follows with the same size stops here.
    if (size == laidOutSize_) return;
    laidOutSize_ = size;
    // The item sizes were worked out from the old width; the layout has to drop them before the
    // items are loaded again.
    collectionView_->collectionViewLayout()->invalidateLayout();
    collectionView_->reloadData();
}

const std::shared_ptr<UIView>& QVMineCardCell::bgView() {
    if (!bgView_) {
        bgView_ = std::make_shared<UIView>();
        bgView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
        // Cuts the content, the collection view included, to the rounded corners.
        bgView_->setClipsToBounds(true);
        bgView_->layer()->setCornerRadius(6);
        contentView()->addSubview(bgView_);
        KVLayout::make(bgView_, [&](KVConstraintMaker& m) {
            // The gap between cards is part of the cell, above the panel. With the side margins of
            // 15, a cell 375 wide holds a panel 345 wide.
            m.top.equalToSuperview().offset(13);
            m.left.equalToSuperview().offset(15);
            m.right.equalToSuperview().offset(-15);
            m.bottom.equalToSuperview();
        });
    }
    return bgView_;
}

const std::shared_ptr<UILabel>& QVMineCardCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = makeCardLabel(14, QVMineTextColor(), UIFontWeightMedium);
        bgView()->addSubview(titleLabel_);
        KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
            m.top.equalToSuperview().offset(12);
            m.left.equalToSuperview().offset(15);
            m.right.lessThanOrEqualToSuperview();
            m.height.equalTo(18);
        });
    }
    return titleLabel_;
}

const std::shared_ptr<UICollectionView>& QVMineCardCell::collectionView() {
    if (!collectionView_) {
        // The collection view is given this cell as its data source and delegate, and
        // shared_from_this needs the cell to be owned by a shared_ptr already. So this getter must
        // not be called from the constructor, where the subclass's registerItemCell could not be
        // reached either.
        collectionView_ = QVMineMakeCollectionView(lineSpacing(), std::dynamic_pointer_cast<QVMineCardCell>(shared_from_this()));
        // The item class has to be registered before the first dequeue with its identifier.
        registerItemCell(*collectionView_);
        bgView()->addSubview(collectionView_);
        KVLayout::make(collectionView_, [&](KVConstraintMaker& m) {
            m.top.equalTo(KVLayout::bottom(titleLabel())).offset(22);
            m.left.right().equalToSuperview();
            m.height.equalTo(initialCollectionHeight());
            // Inside the panel the heights add up to 12 + 18 + 22 + collection + 15, with 13 more
            // above the panel: a collection 120 high asks for a cell of 200. The lower priority
            // lets this edge give way, instead of the fixed height, while the cell has another
            // height.
            m.bottom.equalToSuperview().offset(-15).priorityHigh();
        });
    }
    return collectionView_;
}

// ------------------------------------------------------------ coin card

void QVMineUserCoinCell::registerItemCell(UICollectionView& collectionView) {
    collectionView.registerClassForCellWithReuseIdentifier<QVMineUserCoinItemCell>(kCoinItemIdentifier);
}

std::shared_ptr<QVMineUserCoinCellModel> QVMineUserCoinCell::coinModel() const {
    // Null when no model is set or it is of another type; the data source methods then report no
    // items.
    return std::dynamic_pointer_cast<QVMineUserCoinCellModel>(viewModel_);
}

const std::shared_ptr<UIView>& QVMineUserCoinCell::rightAreaBgView() {
    if (!rightAreaBgView_) {
        rightAreaBgView_ = std::make_shared<UIView>();
        rightAreaBgView_->setAccessibilityLabel("mine_more_coins");
        bgView()->addSubview(rightAreaBgView_);
        // No width is set here, because it depends on the text; subtitleLabel adds it once the
        // text can be measured.
        KVLayout::make(rightAreaBgView_, [&](KVConstraintMaker& m) {
            m.centerY.equalTo(KVLayout::centerY(titleLabel()));
            m.right.equalToSuperview().offset(-11);
            m.height.equalTo(16);
        });
        // The whole link area takes the tap, so the text and the arrow need no handlers of their
        // own.
        QVMineAddTap(*rightAreaBgView_, [this] { tapRightAreaAction(); });
    }
    return rightAreaBgView_;
}

const std::shared_ptr<UIImageView>& QVMineUserCoinCell::rightArrowImageView() {
    if (!rightArrowImageView_) {
        rightArrowImageView_ = std::make_shared<UIImageView>(QVMineImageNamed("mine_right_arrow_yellow_ic"));
        rightAreaBgView()->addSubview(rightArrowImageView_);
        KVLayout::make(rightArrowImageView_, [&](KVConstraintMaker& m) {
            m.centerY.equalToSuperview();
            m.right.equalToSuperview();
            m.size.equalTo(CGSizeMake(16, 16));
        });
    }
    return rightArrowImageView_;
}

const std::shared_ptr<UILabel>& QVMineUserCoinCell::subtitleLabel() {
    if (!subtitleLabel_) {
        subtitleLabel_ = makeCardLabel(12, UIColor_colorWithHexString("C19E5A", 1));
        subtitleLabel_->setText("获取更多小岫运");
        rightAreaBgView()->addSubview(subtitleLabel_);
        // The link area is as wide as its text and arrow.
        const CGFloat textWidth = std::ceil(subtitleLabel_->intrinsicContentSize().width);
        KVLayout::make(subtitleLabel_, [&](KVConstraintMaker& m) {
            m.top.left().bottom().equalToSuperview();
            m.right.equalTo(KVLayout::left(rightArrowImageView())).offset(-2);
            m.height.equalTo(16);
        });
        // The text, the gap of 2 and the arrow of 16: a text 83.4 wide is rounded up to 84 and
        // gives 102. It is measured only when the label is made, so a text changed later would
        // keep the old width.
        KVLayout::update(rightAreaBgView_, [&](KVConstraintMaker& m) { m.width.equalTo(textWidth + 2 + 16); });
    }
    return subtitleLabel_;
}

void QVMineUserCoinCell::setViewModel(const QVMineCellModelPtr& model) {
    QVMineCell::setViewModel(model);
    titleLabel()->setText("我的小岫运");
    // Called for its side effect: it makes the collection view, which the reload below uses
    // through the field.
    collectionView();
    // The same text as the link's width was measured with; change both together.
    subtitleLabel()->setText("获取更多小岫运");
    // Taps on the arrow reach the link area.
    rightArrowImageView()->setUserInteractionEnabled(false);
    collectionView_->reloadData();
    setNeedsLayout();
}

void QVMineUserCoinCell::tapRightAreaAction() { JQRouter::instance()->pushViewControllerByUrl("zuderezado://tabgame"); }

long QVMineUserCoinCell::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    auto model = coinModel();
    return model ? static_cast<long>(model->models.size()) : 0;
}

std::shared_ptr<UICollectionViewCell> QVMineUserCoinCell::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVMineUserCoinItemCell>(kCoinItemIdentifier, indexPath);
    auto model = coinModel();
    const auto index = static_cast<size_t>(indexPath.item());
    // The index is checked against the current model, which may be shorter than the one the layout
    // asked for; the cell is then returned without new content.
    if (cell && model && index < model->models.size()) cell->setViewModel(model->models[index]);
    return cell;
}

CGSize QVMineUserCoinCell::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView,
                                                                      UICollectionViewLayout*, const NSIndexPath&) {
    auto model = coinModel();
    // An empty or absent model counts as one item, which avoids dividing by zero.
    const CGFloat count = model && !model->models.empty() ? static_cast<CGFloat>(model->models.size()) : 1;
    // The figures share the panel's width equally and take the collection's full height. In a
    // panel 345 wide three figures get 115 each, so each starts 31 into its item.
    return CGSizeMake(bgView()->bounds().size.width / count, collectionView->bounds().size.height);
}

void QVMineUserCoinCell::collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView,
                                                                const NSIndexPath& indexPath) {
    // Only clears the selection: opening the figure's page is left to the tap handler on the
    // item's own view, and pushing here as well could open it twice.
    collectionView->deselectItemAtIndexPath(indexPath, false);
}

// ------------------------------------------------------------ services card

void QVMineServiceCell::registerItemCell(UICollectionView& collectionView) {
    collectionView.registerClassForCellWithReuseIdentifier<QVMineServiceItemCell>(kServiceItemIdentifier);
}

std::shared_ptr<QVMineServiceCellModel> QVMineServiceCell::serviceModel() const {
    return std::dynamic_pointer_cast<QVMineServiceCellModel>(viewModel_);
}

void QVMineServiceCell::setViewModel(const QVMineCellModelPtr& model) {
    QVMineCell::setViewModel(model);
    titleLabel()->setText("我的服务");
    auto services = serviceModel();
    // The collection's height follows the model, and a missing model folds it to 0. The update
    // goes through the getter, so the collection view exists before the reload below uses the
    // field.
    const CGFloat height = services ? services->collectionViewHeight : 0;
    KVLayout::update(collectionView(), [&](KVConstraintMaker& m) { m.height.equalTo(height); });
    collectionView_->reloadData();
    setNeedsLayout();
}

long QVMineServiceCell::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    auto model = serviceModel();
    return model ? static_cast<long>(model->models.size()) : 0;
}

std::shared_ptr<UICollectionViewCell> QVMineServiceCell::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVMineServiceItemCell>(kServiceItemIdentifier, indexPath);
    auto model = serviceModel();
    const auto index = static_cast<size_t>(indexPath.item());
    if (cell && model && index < model->models.size()) cell->setViewModel(model->models[index]);
    return cell;
}

CGSize QVMineServiceCell::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                     const NSIndexPath&) {
    // A quarter of the panel's width each, for example 86.25 in a panel 345 wide, at a fixed
    // height per line.
    return CGSizeMake(bgView()->bounds().size.width * 0.25, QVMineServiceCellModel::kLineHeight);
}

void QVMineServiceCell::collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView,
                                                               const NSIndexPath& indexPath) {
    // Cleared before the push, so that the entry is not still selected when the user comes back.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    auto model = serviceModel();
    const auto index = static_cast<size_t>(indexPath.item());
    // Service items have no tap handler of their own, so this is where their page is opened. An
    // index beyond the current model is ignored.
    if (model && index < model->models.size())
        JQRouter::instance()->pushViewControllerByUrl(model->models[index]->processedJumpUrl());
}
