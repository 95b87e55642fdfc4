// One product card of the search results: the square picture, the price
// with its unit ("¥12.50/盒"; a price without a unit ends in "/", no price
// text leaves the line empty) and the name on at most two lines. The card's
// metrics are class methods, so rows answer their heights without a view.
#pragma once

#include <memory>

#include "QVSearch/Classes/QVSearchModels.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVSearchCardSubView : public UIView {
    OBJC_CLASS(QVSearchCardSubView, UIView)
public:
    QVSearchCardSubView();

    static CGFloat oneItemWidth();
    static CGFloat imageViewWidth();
    static CGFloat titleLabelWidth();
    static CGFloat priceLabelHeight();
    static CGFloat titleLabelHeightWithModel(const QVSearchListItemModelPtr& model);
    static CGFloat maxTitleLabelHeightWithLeftModelRightModel(const QVSearchListItemModelPtr& left,
                                                              const QVSearchListItemModelPtr& right);
    static CGFloat oneItemHeightWithLeftModelRightModel(const QVSearchListItemModelPtr& left,
                                                        const QVSearchListItemModelPtr& right);
    static const char* priceLabelStyleCode() { return "18_black_bold"; }
    static const char* titleLabelStyleCode() { return "12_black_medium"; }

    void setModel(const QVSearchListItemModelPtr& model);
    const QVSearchListItemModelPtr& model() const { return model_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;

private:
    QVSearchListItemModelPtr model_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<UILabel> titleLabel_;
};
