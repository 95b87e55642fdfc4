/*
 * Turns category items into what a row needs: link, id, picture, title and a styled price line.
 * The product model builds its price line once, in the constructor, so later changes to the item
 * do not show in it.
 */
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryCellModel.h"

#include "Foundation/NSString.h"
#include "Graphics/NSMutableAttributedString.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

std::optional<std::string> QVMallCategoryBannerCellModel::processedJumpUrl() const {
    // A banner without an item has no link, so a tap opens nothing.
    if (!itemModel) return std::nullopt;
    return QVMallProcessedJumpUrl(itemModel->targetJump);
}

QVMallCategoryCommonCellModel::QVMallCategoryCommonCellModel(QVMallCategoryCommonItemModelPtr model)
    : model_(model ? std::move(model) : std::make_shared<QVMallCategoryCommonItemModel>()) {
    config();
}

std::optional<std::string> QVMallCategoryCommonCellModel::id() const { return model_->itemCode; }

std::optional<std::string> QVMallCategoryCommonCellModel::processedJumpUrl() const {
    return QVMallProcessedJumpUrl(model_->jumpUrl);
}

std::string QVMallCategoryCommonCellModel::imageUrl() const { return model_->pictureUrl; }

std::string QVMallCategoryCommonCellModel::title() const { return model_->itemName; }

void QVMallCategoryCommonCellModel::config() {
    const std::string yuan = "¥";
    const std::string price = NSStringFormat("%.2f/", model_->outPrice);
    const std::string unit = model_->unitName.empty() ? "件" : model_->unitName;
    NSAttributes look;
    look.font = UIFont::systemFontOfSizeWeight(18, UIFontWeightSemibold);
    look.foregroundColor = UIColor::whiteColor();
    NSMutableAttributedString text(yuan + price + unit, look);
    NSAttributes slash;
    slash.baselineOffset = 1;
    // Lengths are counted in NSString units, not bytes, as "¥" takes two bytes in UTF-8. For
    // "¥12.50/件" the slash is at 1 + 6 - 1 = 6.
    text.addAttributes(slash, NSRange{NSStringLength(yuan) + NSStringLength(price) - 1, 1});
    subtitle_ = text;
}
