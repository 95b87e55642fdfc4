// The cell models of the category page: what a row shows and the link a tap
// opens. The base answers no id and no link of its own; a row whose model is
// of another kind is an empty row.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryModel.h"

class QVMallCategoryCellModel {
public:
    virtual ~QVMallCategoryCellModel() = default;
    virtual std::optional<std::string> id() const { return std::nullopt; }
    virtual std::optional<std::string> processedJumpUrl() const { return std::nullopt; }
    // The row's show event has been recorded.
    bool isShown = false;
};
using QVMallCategoryCellModelPtr = std::shared_ptr<QVMallCategoryCellModel>;

// The top banner row.
class QVMallCategoryBannerCellModel : public QVMallCategoryCellModel {
public:
    QVMallCategoryTopBannerItemModelPtr itemModel;
    std::optional<std::string> processedJumpUrl() const override;
};
using QVMallCategoryBannerCellModelPtr = std::shared_ptr<QVMallCategoryBannerCellModel>;

// A product row: the picture, the name and the price line "¥<price>/<unit>".
class QVMallCategoryCommonCellModel : public QVMallCategoryCellModel {
public:
    explicit QVMallCategoryCommonCellModel(QVMallCategoryCommonItemModelPtr model);

    const QVMallCategoryCommonItemModelPtr& model() const { return model_; }
    std::optional<std::string> id() const override;
    std::optional<std::string> processedJumpUrl() const override;
    std::string imageUrl() const;
    std::string title() const;
    const NSAttributedString& subtitle() const { return subtitle_; }

private:
    // Builds the price line: white system 18 semibold, the "/" raised by 1.
    void config();

    QVMallCategoryCommonItemModelPtr model_;
    NSAttributedString subtitle_;
};
using QVMallCategoryCommonCellModelPtr = std::shared_ptr<QVMallCategoryCommonCellModel>;
