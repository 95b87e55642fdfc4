// Row type 9, one product of a product group: the product's picture with
// rounded corners, and on a white panel over its lower part the price line
// ("<price>/<unit>") and the name. A tap anywhere on the row opens the
// product entry's jumpUrl; nothing is recorded. A row whose index lies past
// the group's products, or whose entry has no item, shows the empty panel.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBaseCell.h"
#include "QVHome/Data/QVHomePageProductModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVHomeProductCell : public QVHomeBaseCell {
    OBJC_CLASS(QVHomeProductCell, QVHomeBaseCell)
public:
    QVHomeProductCell() : QVHomeProductCell(UITableViewCellStyle::Default, "") {}
    QVHomeProductCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeight();
    // "%@/%@" of the price text and the unit when either is non-empty, else "".
    static std::string priceText(const std::shared_ptr<QVHomePageOneProductModel>& item);

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageProductModelPtr& model() const { return model_; }
    void tap();

    const std::shared_ptr<UIImageView>& pic() const { return pic_; }
    const std::shared_ptr<UIView>& whiteBkg() const { return whiteBkg_; }
    // The price line.
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // The product's name.
    const std::shared_ptr<UILabel>& subtitle() const { return subtitle_; }
    void layoutSubviews() override;

private:
    QVHomePageOuterProductModelPtr entry() const;
    QVHomePageProductModelPtr model_;
    std::shared_ptr<UIImageView> pic_;
    std::shared_ptr<UIView> whiteBkg_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subtitle_;
};
