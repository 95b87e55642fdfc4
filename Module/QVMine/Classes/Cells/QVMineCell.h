// The base of the mine tab's four row cells: no selection look, and the row
// model it shows. A row cell builds its subviews on its first binding (its
// taps and collection views need the cell's own shared pointer).
#pragma once

#include <memory>
#include <string>

#include <functional>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVMine/Classes/Models/QVMineModels.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

class QVMineCell : public JQTableViewCell {
    OBJC_CLASS(QVMineCell, JQTableViewCell)
public:
    QVMineCell() : QVMineCell(UITableViewCellStyle::Default, "QVMineCell") {}
    QVMineCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const QVMineCellModelPtr& viewModel() const { return viewModel_; }
    virtual void setViewModel(const QVMineCellModelPtr& model) { viewModel_ = model; }

protected:
    QVMineCellModelPtr viewModel_;
};

// #333333, the rows' text colour.
UIColor QVMineTextColor();

// The rows' collection view: clear, no insets or indicators, entries laid
// from the left (a short line is neither stretched nor spread, and what
// rounded-down widths leave over stays at the right end), the given line
// spacing and no item spacing, fed and told by `owner`.
template <class Owner>
std::shared_ptr<UICollectionView> QVMineMakeCollectionView(CGFloat lineSpacing, const std::shared_ptr<Owner>& owner);
std::shared_ptr<UICollectionView> QVMineMakeCollectionView(CGFloat lineSpacing,
                                                           const std::shared_ptr<UICollectionViewDataSource>& dataSource,
                                                           const std::shared_ptr<UICollectionViewDelegateFlowLayout>& delegate);
template <class Owner>
std::shared_ptr<UICollectionView> QVMineMakeCollectionView(CGFloat lineSpacing, const std::shared_ptr<Owner>& owner) {
    return QVMineMakeCollectionView(lineSpacing, std::static_pointer_cast<UICollectionViewDataSource>(owner),
                                    std::static_pointer_cast<UICollectionViewDelegateFlowLayout>(owner));
}

// A tap recogniser on the view that runs the action when a tap is recognised.
void QVMineAddTap(UIView& view, std::function<void()> action);
