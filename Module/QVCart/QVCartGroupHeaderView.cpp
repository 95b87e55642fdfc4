/*
 * Draws two kinds of cart group header, one with a checkbox for the whole group and one with a
 * delete-all button, each on a white plane with rounded top corners. setModel keeps the group and
 * fills the views from it; a tap later turns that kept group into line ids and passes them to the
 * weakly held delegate. The headers change no cart data themselves. Checking is passed on at once,
 * while deleting first asks for confirmation in an alert.
 */
#include "QVCart/QVCartGroupHeaderView.h"

#include "JQFoundation/UIView+JQUtil.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "QVCart/QVCartImages.h"
#include "QVCart/QVCartStyle.h"

OBJC_REGISTER(QVCartGroupHeaderView);
OBJC_REGISTER(QVCartInvalidatedHeaderView);

namespace {
using namespace qvcart;

std::shared_ptr<UIView> whitePlane() {
    auto plane = std::make_shared<UIView>();
    plane->setBackgroundColor(UIColor::whiteColor());
    return plane;
}

void roundTop(UIView& plane, CGFloat radius) {
    // The bits 1 and 2 are UIKit's top-left and top-right corners, so the bottom edge stays
    // square.
    addRoundedCornersWithRadii(plane, 1 | 2, CGSizeMake(radius, radius));
}

// Collects line ids in the group's order. A null group gives an empty list, so callers need no
// check of their own before calling.
std::vector<int64_t> idsOf(const QVCartGroupModelPtr& group) {
    std::vector<int64_t> ids;
    if (group)
        for (const auto& line : group->cartItemList) ids.push_back(line->id);
    return ids;
}
}  // namespace

QVCartGroupHeaderView::QVCartGroupHeaderView() {
    setBackgroundColor(UIColor::clearColor());
    materView_ = whitePlane();
    addSubview(materView_);
    check_ = UIButton::buttonWithType(UIButtonType::Custom);
    check_->setImage(QVCartImageNamed("cart_deselected"), UIControlStateNormal);
    check_->setImage(QVCartImageNamed("cart_selected"), UIControlStateSelected);
    check_->setImage(QVCartImageNamed("cart_selection_disable"), UIControlStateDisabled);
    check_->setAccessibilityLabel("选择店铺");
    setEnlargeEdge(*check_, 10);
    // The action holds a plain this pointer, so the button must not go on firing it after the
    // header is gone.
    check_->addActionForControlEvents([this](UIControl&) { checkClicked(); }, UIControlEventTouchUpInside);
    materView_->addSubview(check_);
    title_ = std::make_shared<UILabel>();
    title_->setFont(UIFont::boldSystemFontOfSize(16));
    title_->setTextColor(rgb(51, 51, 51));
    materView_->addSubview(title_);
    detailLabel_ = std::make_shared<UILabel>();
    detailLabel_->setFont(UIFont::systemFontOfSize(12));
    detailLabel_->setTextColor(rgb(207, 45, 38));
    detailLabel_->setNumberOfLines(2);
    // Hidden until setModel brings a group with a non-empty description.
    detailLabel_->setHidden(true);
    materView_->addSubview(detailLabel_);
}

void QVCartGroupHeaderView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    const CGRect b = bounds();
    materView_->setFrame(CGRectMake(10, 0, b.size.width - 20, b.size.height));
    const CGFloat plane = materView_->frame().size.width;
    check_->setFrame(CGRectMake(10, 15, 18, 18));
    // The title starts 10 points right of the checkbox (10 + 18 + 10 = 38) and ends 10 before the
    // plane's edge. A header 375 wide has a plane of 355, which leaves 307 for the title.
    title_->setFrame(CGRectMake(38, 12, plane - 10 - 38, 24));
    // The lower bound of 0 keeps a short header from giving a negative height: 48 high would give
    // 48 - 46 - 8 = -6, while 90 gives 36.
    detailLabel_->setFrame(CGRectMake(38, 46, plane - 10 - 38, std::max<CGFloat>(0, b.size.height - 46 - 8)));
    // Comes after the plane's frame is set, so each layout pass rounds the plane at its current
    // size.
    setupRoundCorner(12);
}

void QVCartGroupHeaderView::setupRoundCorner(CGFloat radius) { roundTop(*materView_, radius); }

void QVCartGroupHeaderView::setModel(const QVCartGroupModelPtr& model) {
    model_ = model;
    // A null model is kept as the current group, but the views go on showing their earlier
    // contents.
    if (!model) return;
    title_->setText(model->groupTitle);
    check_->setEnabled(model->canAllCheck);
    check_->setSelected(model->allChecked);
    detailLabel_->setText(model->groupDesc);
    detailLabel_->setHidden(model->groupDesc.empty());
}

void QVCartGroupHeaderView::checkClicked() {
    auto delegate = delegate_.lock();
    if (!delegate || !check_->isEnabled()) return;
    // Asks for the opposite of the state now shown: a selected box sends false for the group's
    // lines. The button is not flipped here; its look changes when setModel runs with the group's
    // new allChecked.
    delegate->updateByIds(idsOf(model_), !check_->isSelected());
}

QVCartInvalidatedHeaderView::QVCartInvalidatedHeaderView() {
    setBackgroundColor(UIColor::clearColor());
    materView_ = whitePlane();
    addSubview(materView_);
    deleteAll_ = UIButton::buttonWithType(UIButtonType::Custom);
    deleteAll_->setTitle("全部删除", UIControlStateNormal);
    deleteAll_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    deleteAll_->setTitleColor(rgb(127, 127, 127), UIControlStateNormal);
    deleteAll_->addActionForControlEvents([this](UIControl&) { deleteAllClicked(); }, UIControlEventTouchUpInside);
    materView_->addSubview(deleteAll_);
    title_ = std::make_shared<UILabel>();
    title_->setFont(UIFont::boldSystemFontOfSize(16));
    title_->setTextColor(rgb(51, 51, 51));
    materView_->addSubview(title_);
}

void QVCartInvalidatedHeaderView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    const CGRect b = bounds();
    materView_->setFrame(CGRectMake(10, 0, b.size.width - 20, b.size.height));
    const CGFloat plane = materView_->frame().size.width;
    // Right-aligned with a margin of 14. On a plane 355 wide the button starts at 283, and the
    // title gets 283 - 20 = 263, ending 10 points before it.
    deleteAll_->setFrame(CGRectMake(plane - 14 - 58, (b.size.height - 20) / 2, 58, 20));
    title_->setFrame(CGRectMake(10, (b.size.height - 24) / 2, deleteAll_->frame().origin.x - 10 - 10, 24));
    setupRoundCorner(12);
}

void QVCartInvalidatedHeaderView::setupRoundCorner(CGFloat radius) { roundTop(*materView_, radius); }

void QVCartInvalidatedHeaderView::setModel(const QVCartGroupModelPtr& model) {
    model_ = model;
    if (model) title_->setText(model->groupTitle);
}

void QVCartInvalidatedHeaderView::deleteAllClicked() {
    // The delegate and group are copied for the alert's block in place of this, so the block does
    // not depend on the header, and a later setModel cannot change which group is deleted. The
    // weak pointer keeps the open alert from prolonging the delegate's life.
    std::weak_ptr<QVCartCellDelegate> delegate = delegate_;
    QVCartGroupModelPtr group = model_;
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("确定删除所有失效商品吗?"), std::string("取消"), nullptr, std::string("删除"),
        [delegate, group](JQAlertView&) {
            auto d = delegate.lock();
            // The ids are read on confirmation, not when the alert opens. A delegate that is gone
            // by then, or a group without lines, means no call.
            const auto ids = idsOf(group);
            if (d && !ids.empty()) d->deleteByIds(ids);
        });
    alert->show();
}
