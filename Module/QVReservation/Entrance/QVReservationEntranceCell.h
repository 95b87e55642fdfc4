// The item card of the reservation entrance: the item's picture in a
// rounded card with the reserve button, whose title, colours and visibility
// follow the status window applied to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"

class QVReservationEntranceCell;

class QVReservationEntranceCellDelegate {
public:
    virtual ~QVReservationEntranceCellDelegate() = default;
    virtual void onClickWithCell(const std::shared_ptr<QVReservationEntranceCell>& cell) = 0;
};

class QVReservationEntranceCell : public JQTableViewCell {
    OBJC_CLASS(QVReservationEntranceCell, JQTableViewCell)
public:
    QVReservationEntranceCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // (W - 30) / (345/212 in single precision) + 30, whatever the item.
    static CGFloat cellHeightWithModel(const std::shared_ptr<QVReservationEntranceItemModel>& model);

    void update(const std::shared_ptr<QVReservationEntranceItemModel>& model);
    void setupBtn(const std::shared_ptr<QVReservationEntranceSessionModel>& window);
    void updateFirstBgImage(const std::optional<std::string>& url);
    // Tap on the picture: the item's page, outside an open window.
    void goodsJumpEvent();

    const std::shared_ptr<QVReservationEntranceItemModel>& model() const { return model_; }
    const std::shared_ptr<QVReservationEntranceSessionModel>& sessionModel() const { return sessionModel_; }
    void setDelegate(std::weak_ptr<QVReservationEntranceCellDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIImageView>& bgImageV() const { return bgImageV_; }
    const std::shared_ptr<UIButton>& reserveBtn() const { return reserveBtn_; }
    const std::shared_ptr<UIImageView>& firstGoodsBgImageV() const { return firstGoodsBgImageV_; }
    // The picture URL the card shows (its loader is the web image library's).
    const std::optional<std::string>& pictureURL() const { return pictureURL_; }
    int pictureLoads() const { return pictureLoads_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    nlohmann::json eventParameters() const;

    std::shared_ptr<QVReservationEntranceItemModel> model_;
    std::shared_ptr<QVReservationEntranceSessionModel> sessionModel_;
    std::weak_ptr<QVReservationEntranceCellDelegate> delegate_;
    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<UIImageView> bgImageV_;
    std::shared_ptr<UIButton> reserveBtn_;
    std::shared_ptr<UIImageView> firstGoodsBgImageV_;
    std::optional<std::string> pictureURL_;
    int pictureLoads_ = 0;
    bool actionsInstalled_ = false;
};
