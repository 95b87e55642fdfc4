/*
 * Builds a table cell around one container view and measures the height its content needs. Setup
 * makes the subviews and then the constraints; for a measurement, the container is pinned to a
 * width for a moment and the constraint engine is asked for the least height.
 */
#include "LWUI/Cells/LWConstraintTableViewCell.h"

#include <algorithm>

#include "UIKit/KVLayout.h"

OBJC_REGISTER(LWConstraintTableViewCell);

LWConstraintTableViewCell::LWConstraintTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    layoutContainerView_ = std::make_shared<UIView>();
    contentView()->addSubview(layoutContainerView_);
}

// Runs after construction, because virtual calls made in the base constructor would not reach the
// subclass. Subviews come first, as the subclass's constraints refer to them.
void LWConstraintTableViewCell::kvSetUp() {
    loadSubViews();
    updateConstraints();
}

void LWConstraintTableViewCell::setModel(std::any model) {
    model_ = std::move(model);
    updateContents();
}

void LWConstraintTableViewCell::updateConstraints() {
    KVLayout::update(layoutContainerView_, [](KVConstraintMaker& m) { m.edges.equalTo(0); });
    UITableViewCell* cell = this;
    KVLayout::remake(contentView(), [cell](KVConstraintMaker& m) {
        m.left.equalTo(0);
        m.top.equalTo(0);
        m.right.equalTo(0);
        m.width.equalTo(KVLayout::width(cell));
    });
    doUpdateConstraints();
    setNeedsLayout();
}

CGSize LWConstraintTableViewCell::layoutSizeInSize(CGSize size) {
    doUpdateConstraints();
    auto& constraints = layoutContainerView_->kvConstraints();
    const size_t before = constraints.size();
    KVLayout::make(layoutContainerView_, [&](KVConstraintMaker& m) { m.width.equalTo(size.width); });
    // The entries past the old count are the ones just made: with 3 before and 4 now, the one at
    // index 3 is kept here.
    const std::vector<std::shared_ptr<KVConstraint>> temporary(constraints.begin() + static_cast<long>(before),
                                                               constraints.end());
    // The container fills the content view, which takes the cell's width
    // and the height the content needs: the engine's least height of the
    // cell at this width is the container's.
    const CGSize fitting = systemLayoutSizeFittingSize(CGSizeMake(size.width, 0));
    // Removed by identity, so a later measurement at 375 does not meet a width of 320 left from
    // this one.
    constraints.erase(std::remove_if(constraints.begin(), constraints.end(),
                                     [&](const std::shared_ptr<KVConstraint>& c) {
                                         return std::find(temporary.begin(), temporary.end(), c) != temporary.end();
                                     }),
                      constraints.end());
    return CGSizeMake(size.width, fitting.height);
}
