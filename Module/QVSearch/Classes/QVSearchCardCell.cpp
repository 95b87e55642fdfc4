/*
 * Shows one row of search results as two product cards side by side. Setting the pair of models
 * fills or hides each card, and layoutSubviews() places both with the height worked out from the
 * same pair. The row height comes from cellHeightWithLeftModelRightModelCellRow(), which adds the
 * gap above the cards.
 */
#include "QVSearch/Classes/QVSearchCardCell.h"

#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVSearchCardCell);

namespace {
constexpr CGFloat kSide = 15;
// A missing card and a card without a product are treated alike: that side stays empty.
QVSearchListItemModelPtr productOf(const QVSearchCardModelPtr& card) { return card ? card->listItemVO : nullptr; }
}  // namespace

QVSearchCardCell::QVSearchCardCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
    contentView()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
}

std::shared_ptr<QVSearchCardSubView> QVSearchCardCell::makeCard() {
    auto card = std::make_shared<QVSearchCardSubView>();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The card holds the recognizer and the recognizer holds this block, so a strong capture would
    // keep the card alive for good. The model is read at the time of the tap, so a reused cell
    // opens the product it shows now.
    std::weak_ptr<QVSearchCardSubView> weak = card;
    tap->addActionBlock([weak](UIGestureRecognizer& recognizer) {
        if (recognizer.state() != UIGestureRecognizerStateRecognized) return;
        auto view = weak.lock();
        if (!view || !view->model() || view->model()->jumpUrl.empty()) return;
        JQRouter::instance()->pushViewControllerByUrl(view->model()->jumpUrl);
    });
    card->addGestureRecognizer(tap);
    contentView()->addSubview(card);
    return card;
}

const std::shared_ptr<QVSearchCardSubView>& QVSearchCardCell::leftSubView() {
    if (!leftSubView_) leftSubView_ = makeCard();
    return leftSubView_;
}

const std::shared_ptr<QVSearchCardSubView>& QVSearchCardCell::rightSubView() {
    if (!rightSubView_) rightSubView_ = makeCard();
    return rightSubView_;
}

void QVSearchCardCell::setLeftModelRightModel(const QVSearchCardModelPtr& left, const QVSearchCardModelPtr& right) {
    leftModel_ = productOf(left);
    rightModel_ = productOf(right);
    // The accessor creates the card on first use, which makes the direct use of leftSubView_ on
    // the next line valid. A side without a product keeps its old model, but a hidden view gets no
    // taps.
    leftSubView()->setHidden(!leftModel_);
    if (leftModel_) leftSubView_->setModel(leftModel_);
    rightSubView()->setHidden(!rightModel_);
    if (rightModel_) rightSubView_->setModel(rightModel_);
    setNeedsLayout();
}

CGFloat QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(const QVSearchCardModelPtr& left,
                                                                   const QVSearchCardModelPtr& right, long row) {
    // Both products go into the height, so the two cards of a row are equally tall. With cards 200
    // high, the first row is 215 and later rows are 212.
    return QVSearchCardSubView::oneItemHeightWithLeftModelRightModel(productOf(left), productOf(right)) +
           (row == 0 ? 15 : 12);
}

void QVSearchCardCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    const CGFloat width = QVSearchCardSubView::oneItemWidth();
    const CGFloat height = QVSearchCardSubView::oneItemHeightWithLeftModelRightModel(leftModel_, rightModel_);
    // Cards sit at the bottom of the cell, so the row's extra height becomes the gap above: 215 -
    // 200 leaves 15 in the first row.
    const CGFloat top = content.size.height - height;
    leftSubView()->setFrame(CGRectMake(kSide, top, width, height));
    rightSubView()->setFrame(CGRectMake(content.size.width - kSide - width, top, width, height));
}
