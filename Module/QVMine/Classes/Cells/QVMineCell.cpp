/*
 * Gives the mine rows their common parts: a cell without a selection look, the text colour, a
 * collection view set up for use inside a row, and a tap helper that takes a plain closure.
 */
#include "QVMine/Classes/Cells/QVMineCell.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/UICollectionViewLeftAlignedLayout.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVMineCell);

QVMineCell::QVMineCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

UIColor QVMineTextColor() { return UIColor_colorWithHexString("333333", 1); }

std::shared_ptr<UICollectionView> QVMineMakeCollectionView(CGFloat lineSpacing,
                                                           const std::shared_ptr<UICollectionViewDataSource>& dataSource,
                                                           const std::shared_ptr<UICollectionViewDelegateFlowLayout>& delegate) {
    auto layout = UICollectionViewLeftAlignedLayout::layout();
    layout->setMinimumLineSpacing(lineSpacing);
    layout->setMinimumInteritemSpacing(0);
    auto collectionView = std::make_shared<UICollectionView>(CGRectZero, layout);
    collectionView->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    collectionView->setContentInset(UIEdgeInsetsZero);
    collectionView->setShowsHorizontalScrollIndicator(false);
    collectionView->setShowsVerticalScrollIndicator(false);
    // The row itself sits in a scrolling table, so the collection stays still; entries beyond its
    // frame can't be reached, and each row must give it enough height.
    collectionView->setScrollEnabled(false);
    collectionView->setDataSource(dataSource);
    collectionView->setDelegate(delegate);
    return collectionView;
}

void QVMineAddTap(UIView& view, std::function<void()> action) {
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The closure moves into the recogniser and runs long after this call returns, so whatever it
    // captures by plain pointer must still exist when a tap arrives.
    tap->addActionBlock([action = std::move(action)](UIGestureRecognizer& recognizer) {
        if (recognizer.state() == UIGestureRecognizerStateRecognized) action();
    });
    view.addGestureRecognizer(tap);
}
