// Row type 8, the feed's closing picture, edge to edge, w × 200/375 high:
// the card's localLogoUrl (the feed's logoUrl), a remote address through the
// image loader or the name of a resource picture.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UIImageView.h"

class QVHomeTailPicCell : public QVHomeBaseCell {
    OBJC_CLASS(QVHomeTailPicCell, QVHomeBaseCell)
public:
    QVHomeTailPicCell() : QVHomeTailPicCell(UITableViewCellStyle::Default, "") {}
    QVHomeTailPicCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeight();

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }
    const std::shared_ptr<UIImageView>& pic() const { return pic_; }
    void layoutSubviews() override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UIImageView> pic_;
};
