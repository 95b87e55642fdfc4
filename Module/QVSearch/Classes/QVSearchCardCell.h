// A row of the search results: two product cards side by side, 15 pt from
// the row's edges with a 12 pt gap, equally tall, standing on the row's
// bottom (the first row has 15 pt above its cards, the others 12). A side
// without a product is hidden. A tap on a card opens its product's app
// address through the router; a card without one does nothing.
#pragma once

#include <memory>

#include "QVSearch/Classes/QVSearchCardSubView.h"
#include "QVSearch/Classes/QVSearchModels.h"
#include "UIKit/UITableViewCell.h"

class QVSearchCardCell : public UITableViewCell {
    OBJC_CLASS(QVSearchCardCell, UITableViewCell)
public:
    QVSearchCardCell(UITableViewCellStyle style, std::string reuseIdentifier);

    void setLeftModelRightModel(const QVSearchCardModelPtr& left, const QVSearchCardModelPtr& right);
    static CGFloat cellHeightWithLeftModelRightModelCellRow(const QVSearchCardModelPtr& left,
                                                            const QVSearchCardModelPtr& right, long row);

    const QVSearchListItemModelPtr& leftModel() const { return leftModel_; }
    const QVSearchListItemModelPtr& rightModel() const { return rightModel_; }
    const std::shared_ptr<QVSearchCardSubView>& leftSubView();
    const std::shared_ptr<QVSearchCardSubView>& rightSubView();

    void layoutSubviews() override;

private:
    std::shared_ptr<QVSearchCardSubView> makeCard();

    QVSearchListItemModelPtr leftModel_;
    QVSearchListItemModelPtr rightModel_;
    std::shared_ptr<QVSearchCardSubView> leftSubView_;
    std::shared_ptr<QVSearchCardSubView> rightSubView_;
};
