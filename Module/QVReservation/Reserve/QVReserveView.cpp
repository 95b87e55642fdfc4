/*
 * Draws the reserve screen's content: a scrolling column of cells above a confirm bar fixed at the
 * bottom. updateWithModel turns the view model into an ordered list of cell records, each with a
 * class name, a size and an optional fill function, and the collection view callbacks only read
 * that list. The same call switches the confirm bar and the empty state, both decided by whether
 * there is an item. Rule texts, titles and logos come from the shared reservation cache, in a
 * special and an ordinary variant.
 */
#include "QVReservation/Reserve/QVReserveView.h"

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVLog/QVLogger.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVReservation/Common/QVReservationUI.h"
#include "UIKit/UICollectionViewFlowLayout.h"

OBJC_REGISTER(QVReservePolicyCell);
OBJC_REGISTER(QVReserveConfirmView);
OBJC_REGISTER(QVReserveView);

using namespace qvreservation;

namespace {

// Used both to measure the policy cell and to fill it, so the height and the shown text come from
// the same source.
std::string ruleText(bool special) {
    auto cache = QVReservationCacheManager::sharedManager();
    return special ? cache->specialReservationSureRule() : cache->reservationSureRule();
}

}  // namespace

QVReservePolicyCell::QVReservePolicyCell() {
    titleHoleView_ = std::make_shared<UIView>();
    // Half of the 6 point side set in layoutSubviews, which makes the bordered view a small ring.
    // Change both together.
    titleHoleView_->layer()->setCornerRadius(3);
    titleHoleView_->layer()->setBorderWidth(1);
    titleHoleView_->layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::gray2).CGColor());
    titleLabel_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCode(titleLabel_, "12_black_regular");
    contentLabel_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCode(contentLabel_, "12_gray2_regular");
    contentLabel_->setNumberOfLines(0);
    xiaoxiuImageView_ = std::make_shared<UIImageView>();
    for (const auto& v :
         std::vector<std::shared_ptr<UIView>>{titleHoleView_, titleLabel_, contentLabel_, xiaoxiuImageView_})
        contentView()->addSubview(v);
}

// The 30 matches the collection view's left and right insets of 15 each, so a cell fills the row:
// a 375 point screen gives 345.
CGFloat QVReservePolicyCell::cellWidth() {
    return screenWidth() - 30;
}

std::string QVReservePolicyCell::title(bool special) {
    auto cache = QVReservationCacheManager::sharedManager();
    const auto& t = special ? cache->specialReservationtitle() : cache->reservationtitle();
    // A title that is missing or empty in the cache falls back to this fixed text.
    return t && !t->empty() ? *t : std::string("区块链端摇号规则");
}

// Measures the rule text with a throwaway label, since the size is needed before a cell exists.
// The 100 added here is what layoutSubviews takes off again: the text starts at 47 + 16 + 12 = 75,
// which leaves 25 below it. A text 60 high gives a cell of 160.
CGSize QVReservePolicyCell::cellSize(bool special) {
    auto measure = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(measure, "12_gray2_bold", ruleText(special));
    // Lets the label wrap; otherwise only one line would be measured. The 100000 below stands for
    // unlimited height, and the width must equal the one given to contentLabel_ in layoutSubviews.
    measure->setNumberOfLines(0);
    const CGFloat h = measure->sizeThatFits(CGSizeMake(cellWidth() - 34, 100000)).height;
    return CGSizeMake(cellWidth(), h + 100);
}

void QVReservePolicyCell::updateCellWithIsSpecial(bool special) {
    titleLabel_->setText(title(special));
    contentLabel_->setText(ruleText(special));
    auto cache = QVReservationCacheManager::sharedManager();
    const auto& logo = special ? cache->specialReservationLogo() : cache->reservationLogo();
    jq_setImageWithURL(xiaoxiuImageView_, logo.value_or(""), JQStyleSpec::getImageWithName("xiaoxiu_homepage_notice"));
    setNeedsLayout();
}

void QVReservePolicyCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    titleLabel_->setFrame(CGRectMake(17, 47, 200, 16));
    // Centres the ring on the title line: the title's middle is 47 + 8 = 55, so the ring spans 52
    // to 58.
    titleHoleView_->setFrame(CGRectMake(7, CGRectGetMidY(titleLabel_->frame()) - 3, 6, 6));
    contentLabel_->setFrame(
        CGRectMake(17, CGRectGetMaxY(titleLabel_->frame()) + 12, cellWidth() - 34, bounds().size.height - 100));
    // Ends at 8 + 62 = 70, just above the rule text that starts at 75, so the picture and the text
    // do not overlap.
    xiaoxiuImageView_->setFrame(CGRectMake(contentView()->bounds().size.width - 100, 8, 100, 62));
}

QVReserveConfirmView::QVReserveConfirmView() {
    confirmLabel_ = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(confirmLabel_, "16_white_bold", "确定申购");
    confirmLabel_->sizeToFit();
    addSubview(confirmLabel_);
}

// Changes only the flag and the look. The bar still receives taps, so the tap handler in
// QVReserveView has to ask isEnabled itself.
void QVReserveConfirmView::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) {
        setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::gold));
        JQStyleSpec::setLabelStyleWithCodeText(confirmLabel_, "16_white_bold", "确定申购");
    } else {
        setBackgroundColor(hexColor(0xD8D8D8));
        JQStyleSpec::setLabelStyleWithCodeText(confirmLabel_, "16_black_bold", "不可申购");
    }
    setNeedsLayout();
}

void QVReserveConfirmView::layoutSubviews() {
    UIView::layoutSubviews();
    confirmLabel_->sizeToFit();
    CGRect f = confirmLabel_->frame();
    // Centred across, but a fixed 17 from the top rather than centred down, because the bar's
    // height includes the bottom safe area. A label 64 wide in a bar of 375 starts at 155.5.
    f.origin = CGPointMake(bounds().size.width / 2 - f.size.width / 2, 17);
    confirmLabel_->setFrame(f);
}

QVReserveView::~QVReserveView() {
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVReservation", "dealloced.");
}

// Set-up is a separate step after make_shared because it hands out shared and weak pointers to the
// view, and no shared pointer owns it yet while its constructor runs. Obtain the view through
// here.
std::shared_ptr<QVReserveView> QVReserveView::create(CGRect frame) {
    auto view = std::make_shared<QVReserveView>();
    view->setUp(frame);
    return view;
}

void QVReserveView::setUp(CGRect frame) {
    setFrame(frame);
    const CGFloat w = frame.size.width, h = frame.size.height, b = JQSafeAreaBottomHeight();
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    // Lies behind the collection view and carries the empty state, which shows through because the
    // collection view's background is clear.
    bgView_ = std::make_shared<UIView>(bounds());
    addSubview(bgView_);
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(12);
    layout->setMinimumInteritemSpacing(12);
    // The list and the bar split the height at h - (b + 59). With h = 800 and a safe area of 34,
    // the list gets 707 and the bar the last 93.
    collectionView_ = std::make_shared<UICollectionView>(CGRectMake(0, 0, w, h - (b + 59)), layout);
    collectionView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    collectionView_->setContentInset(UIEdgeInsetsMake(12, 15, 12, 15));
    // These identifiers must match the class names that updateWithModel stores in its records, as
    // cells are dequeued by them.
    collectionView_->registerClassForCellWithReuseIdentifier<QVReserveShopInfoCell>("QVReserveShopInfoCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReservationDetailItemCell>("QVReservationDetailItemCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReserveUserInfoCell>("QVReserveUserInfoCell");
    collectionView_->registerClassForCellWithReuseIdentifier<QVReservePolicyCell>("QVReservePolicyCell");
    auto self = self_as<QVReserveView>();
    collectionView_->setDataSource(self);
    collectionView_->setDelegate(self);
    addSubview(collectionView_);
    confirmView_ = std::make_shared<QVReserveConfirmView>();
    confirmView_->setFrame(CGRectMake(0, h - (b + 59), screenWidth(), b + 59));
    confirmView_->setUserInteractionEnabled(true);
    addSubview(confirmView_);
    // The view owns confirmView_, which keeps this block, so a strong capture would form a cycle
    // and the view would never be freed.
    std::weak_ptr<QVReserveView> weakSelf = self;
    addTapActionWithBlock(confirmView_, [weakSelf](const auto&) {
        auto self = weakSelf.lock();
        if (self && self->confirmView_->isEnabled() && self->confirmTapped_) self->confirmTapped_();
    });
}

// Rebuilds the whole list from the model. Without an item, at most the shop cell remains, over the
// empty state and with a disabled bar; with one, the order is shop, item, user info, policy.
// isSpecial_ is read here, so it must be set before the call.
void QVReserveView::updateWithModel(const QVReserveViewModel& model) {
    if (model.itemModel)
        jq_hideEmptyView(bgView_);
    else
        jq_showEmptyWithImageText(bgView_, JQStyleSpec::getImageWithName("empty_icon_shopping"),
                                  "投放准备中，敬请期待\n请选择其他门店");
    confirmView_->setEnabled(model.itemModel != nullptr);
    cellDatas_.clear();
    auto add = [this](std::string cls, CGSize size, QVCollectionCellCustomizer fill) {
        auto data = std::make_shared<QVCollectionCellData>();
        data->cellClass = std::move(cls);
        data->cellSize = size;
        data->cellCustomSEL = std::move(fill);
        cellDatas_.push_back(data);
    };
    if (auto shop = model.shopInfoModel)
        add("QVReserveShopInfoCell", QVReserveShopInfoCell::cellSize(), [shop](const auto& cell, const auto&) {
            if (auto c = std::dynamic_pointer_cast<QVReserveShopInfoCell>(cell)) c->updateWithModel(shop);
        });
    if (auto item = model.itemModel) {
        add("QVReservationDetailItemCell", QVReservationDetailItemCell::cellSizeWithoutInventory(),
            [item](const auto& cell, const auto&) {
                if (auto c = std::dynamic_pointer_cast<QVReservationDetailItemCell>(cell)) c->updateWithModel({item, false});
            });
        // No fill function is given, so collectionViewCellForItemAtIndexPath shows this cell as
        // dequeued.
        add("QVReserveUserInfoCell", QVReserveUserInfoCell::cellSize(), nullptr);
        const bool special = isSpecial_ != 0;
        // The size is fixed now and the flag is captured by value, so both stay on one variant
        // even if isSpecial_ changes later. A rule text that changes in the cache needs another
        // update to be measured again.
        add("QVReservePolicyCell", QVReservePolicyCell::cellSize(special), [special](const auto& cell, const auto&) {
            if (auto c = std::dynamic_pointer_cast<QVReservePolicyCell>(cell)) c->updateCellWithIsSpecial(special);
        });
    }
    // Comes last, once the records are complete, because the callbacks below read counts, sizes
    // and cells from them.
    collectionView_->reloadData();
}

long QVReserveView::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(cellDatas_.size());
}

std::shared_ptr<UICollectionViewCell> QVReserveView::collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                        const NSIndexPath& indexPath) {
    // An index beyond the list throws here, whereas the size callback below answers such an index
    // with a zero size.
    const auto& data = cellDatas_.at(static_cast<size_t>(indexPath.item()));
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(data->cellClass, indexPath);
    // Runs on each dequeue, since a reused cell may still hold another record's content.
    if (data->cellCustomSEL) data->cellCustomSEL(cell, *data);
    return cell;
}

CGSize QVReserveView::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                const NSIndexPath& indexPath) {
    const size_t i = static_cast<size_t>(indexPath.item());
    return i < cellDatas_.size() ? cellDatas_[i]->cellSize : CGSizeMake(0, 0);
}
