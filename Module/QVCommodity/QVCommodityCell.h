// A recommended good as a card: square picture, name (up to two lines) and
// price with its unit. A tap opens the good's jumpUrl. The class methods
// give the card's sizes from a model without making a cell, measuring text
// with one shared off-screen label.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "QVCommodity/QVCommodityModels.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVCommodityCell : public UICollectionViewCell {
    OBJC_CLASS(QVCommodityCell, UICollectionViewCell)
public:
    QVCommodityCell();

    // Anything but a QVCommodityItemModelPtr is ignored.
    void setModel(const std::any& model);
    const QVCommodityItemModelPtr& model() const { return model_; }
    void cardTapped();

    static CGFloat itemWidth();
    static CGFloat nameLabelWidth() { return itemWidth() - 4; }
    static CGFloat priceLabelHeight() { return 30; }
    static std::string nameLabelStyleCode() { return "14_black_regular"; }
    static std::string priceLabelStyleCode() { return "16_black_bold"; }
    static CGFloat nameLabelHeightWithModel(const QVCommodityItemModelPtr& model);
    static CGFloat itemHeightWithModel(const QVCommodityItemModelPtr& model);
    static CGFloat cellHeightWithModel(const QVCommodityItemModelPtr& model) { return itemHeightWithModel(model) + 10; }

    static CGSize labelSizeWithStyleCode(const std::string& styleCode);
    static CGSize labelSizeWithStyleCode(const std::string& styleCode, const std::string& text);
    static CGSize labelSizeWithStyleCode(const std::string& styleCode, const std::string& text, CGSize size);
    static CGSize labelSizeWithStyleCode(const std::string& styleCode, const std::string& text, CGSize size,
                                         long numberOfLines);

    const std::shared_ptr<UIView>& bgView() const { return bgView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& currencyLabel() const { return currencyLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    void layoutSubviews() override;

private:
    QVCommodityItemModelPtr model_;
    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UIImageView> picture_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> currencyLabel_;
    std::shared_ptr<UILabel> priceLabel_;
};
