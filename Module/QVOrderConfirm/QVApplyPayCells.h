// The rows of the apply-pay screen: the head row (the delivery method, or a
// store's name), a goods line, a store's closing row (delivery tag and the
// address, which opens a map) and the pickup rules. Each is filled through
// its "customCell:cellData:" method with the row's model; the cards of one
// group join into one card with corners of radius 8, by the row's corner type.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVOrderConfirm/QVApplyPayModel.h"
#include "QVOrderConfirm/QVOrderPayCells.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// The selector every confirm-screen row is filled through.
inline constexpr const char* kQVCustomCellSEL = "customCell:cellData:";

// A text handed to a row as its model (the delivery text of the head row).
class QVOrderTextModel : public NSObject {
    OBJC_CLASS(QVOrderTextModel, NSObject)
public:
    explicit QVOrderTextModel(std::string t = {}) : text(std::move(t)) {}
    std::string text;
};

// Rounds the card by the corner type with a mask: 4 all, 3 bottom, 1 top,
// anything else square.
void QVOrderMaskRoundCard(UIView& card, unsigned long long cornerType);

class QVApplyPayBatchDelegate {
public:
    virtual ~QVApplyPayBatchDelegate() = default;
    virtual void open3rdPartyMap(const std::shared_ptr<QVApplyPayStoreInfoModel>& store) = 0;
};

class QVApplyPayHeadCell : public JQTableViewCell {
    OBJC_CLASS(QVApplyPayHeadCell, JQTableViewCell)
public:
    QVApplyPayHeadCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void prepareForReuse() override;
    void layoutSubviews() override;
    const std::shared_ptr<UILabel>& qvTitleL() const { return qvTitleL_; }
    const std::shared_ptr<UILabel>& qvContentL() const { return qvContentL_; }
    const std::shared_ptr<UIView>& qvBackgrondV() const { return qvBackgrondV_; }

private:
    std::shared_ptr<UILabel> qvTitleL_, qvContentL_;
    std::shared_ptr<UIView> qvBackgrondV_;
};

// The checkout's goods line showing an apply-pay line: the price alone, the
// card 10 from the row's sides and rounded by the row's corner type.
class QVApplyPayCell : public QVOrderPayCell {
    OBJC_CLASS(QVApplyPayCell, QVOrderPayCell)
public:
    QVApplyPayCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void layoutSubviews() override;
};

// The checkout's store closing row showing an apply-pay store: the card 10
// from the row's sides and rounded by the row's corner type; the address
// opens the map through this screen's delegate.
class QVApplyPayFootCell : public QVOrderPayFootCell {
    OBJC_CLASS(QVApplyPayFootCell, QVOrderPayFootCell)
public:
    QVApplyPayFootCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void layoutSubviews() override;
    void openMapAct(const id& sender);
    std::weak_ptr<QVApplyPayBatchDelegate> delegate;
    const std::shared_ptr<QVApplyPayStoreInfoModel>& storeInfoModel() const { return storeInfoModel_; }

private:
    std::shared_ptr<QVApplyPayStoreInfoModel> storeInfoModel_;
};

class QVApplyPayPickupRulesCell : public JQTableViewCell {
    OBJC_CLASS(QVApplyPayPickupRulesCell, JQTableViewCell)
public:
    QVApplyPayPickupRulesCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void customCell(const id& cell, const id& model);
    void layoutSubviews() override;
    // The row height for the rules text: its measured height + 78.
    static double heightForContent(const std::string& content);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }

private:
    std::shared_ptr<UIImageView> dot_, mascot_;
    std::shared_ptr<UILabel> titleLabel_, contentLabel_;
};
