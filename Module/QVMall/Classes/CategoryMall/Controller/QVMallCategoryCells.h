// The rows of the category page. The base cell is an empty row (a model of
// another kind); the banner cell shows the pool's top banner; the product
// cell is one large card: the picture over the whole row and, across its
// bottom, a dark translucent bar (rounded at its top right) with the name,
// the price line and an arrow. Taps on a picture run the cell's tap block;
// the bar lets taps through to the picture.
#pragma once

#include <functional>
#include <memory>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryCellModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVMallCategoryBaseCell : public JQTableViewCell {
    OBJC_CLASS(QVMallCategoryBaseCell, JQTableViewCell)
public:
    using JQTableViewCell::JQTableViewCell;

    const QVMallCategoryCellModelPtr& viewModel() const { return viewModel_; }
    // Keeps the model and fills the cell.
    virtual void setViewModel(const QVMallCategoryCellModelPtr& viewModel) { viewModel_ = viewModel; }
    const std::function<void()>& tapCallBack() const { return tapCallBack_; }
    void setTapCallBack(std::function<void()> block) { tapCallBack_ = std::move(block); }
    void tapAction() {
        if (tapCallBack_) tapCallBack_();
    }

protected:
    // A recogniser on the view that calls tapAction.
    void addTapRecogniser(UIView& view);

private:
    QVMallCategoryCellModelPtr viewModel_;
    std::function<void()> tapCallBack_;
};

class QVMallCategoryBannerCell : public QVMallCategoryBaseCell {
    OBJC_CLASS(QVMallCategoryBannerCell, QVMallCategoryBaseCell)
public:
    using QVMallCategoryBaseCell::QVMallCategoryBaseCell;
    void setViewModel(const QVMallCategoryCellModelPtr& viewModel) override;
    const std::shared_ptr<UIImageView>& bannerImageView();
    void layoutSubviews() override;

    // The row's height for a table width (345 × 250 on a 375-pt screen).
    static CGFloat heightForWidth(CGFloat tableWidth) { return tableWidth * 250 / 345; }

private:
    std::shared_ptr<UIImageView> bannerImageView_;
};

class QVMallCategoryCommonCell : public QVMallCategoryBaseCell {
    OBJC_CLASS(QVMallCategoryCommonCell, QVMallCategoryBaseCell)
public:
    using QVMallCategoryBaseCell::QVMallCategoryBaseCell;
    void setViewModel(const QVMallCategoryCellModelPtr& viewModel) override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

    const std::shared_ptr<UIView>& bgView();
    const std::shared_ptr<UIImageView>& itemImageView();
    const std::shared_ptr<UIView>& bottomBgView();
    const std::shared_ptr<UIView>& bottomContentView();
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UILabel>& subTitleLabel();
    const std::shared_ptr<UIImageView>& jumpImageView();

    // The row's height for a table width (402 on a 375-pt screen).
    static CGFloat heightForWidth(CGFloat tableWidth) { return tableWidth * 400 / 345 + 2; }

private:
    void roundBottomBar();

    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UIImageView> itemImageView_;
    std::shared_ptr<UIView> bottomBgView_;
    std::shared_ptr<UIView> bottomContentView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subTitleLabel_;
    std::shared_ptr<UIImageView> jumpImageView_;
};
