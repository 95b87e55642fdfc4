// The cards of the reservation detail's list: the status card with its pay
// countdown text and button, the item card with its model, and the three
// cards the reserve screen shares (shop, reserving member, share picture).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "QVCommon/OVJQRACTimer.h"
#include "QVReservation/Common/QVItemModel.h"
#include "QVReservation/Detail/QVReservationDetailModel.h"
#include "QVReservation/Common/QVReservationShopInfo.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVReservationDetailInfoCell;

class QVReservationDetailInfoCellDelegate {
public:
    virtual ~QVReservationDetailInfoCellDelegate() = default;
    virtual void reservationDetailInfoCellGoBtnTapped(QVReservationDetailInfoCell& cell, UIButton& button) = 0;
};

// The status card: result text, lottery time or pay deadline text, and the
// "去支付" / "查看订单" button.
// Released, it writes "<class>: dealloced." at the debug level.
class QVReservationDetailInfoCell : public UICollectionViewCell {
    OBJC_CLASS(QVReservationDetailInfoCell, UICollectionViewCell)
public:
    QVReservationDetailInfoCell();
    ~QVReservationDetailInfoCell() override;
    static CGSize cellSize();
    static std::string statusText(int64_t status);

    void updateWithModel(const std::shared_ptr<QVReservationDetailModel>& model);
    // The model's countdownInSeconds changed: the pay text follows.
    void countdownChanged();
    void setDelegate(std::weak_ptr<QVReservationDetailInfoCellDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UILabel>& lotteryTimeLabel() const { return lotteryTimeLabel_; }
    const std::shared_ptr<UILabel>& descLabel() const { return descLabel_; }
    const std::shared_ptr<UILabel>& fakeCountdownLabel() const { return fakeCountdownLabel_; }
    const std::shared_ptr<UIButton>& goBtn() const { return goBtn_; }

    void layoutSubviews() override;

private:
    void updateDesc(bool relayout);
    void startTicker();

    std::weak_ptr<QVReservationDetailInfoCellDelegate> delegate_;
    std::shared_ptr<QVReservationDetailModel> detailModel_;
    std::shared_ptr<UILabel> statusLabel_, lotteryTimeLabel_, descLabel_, fakeCountdownLabel_;
    std::shared_ptr<UIButton> goBtn_;
    std::shared_ptr<OVJQRACTimer> timer_;
    long tickerCounter_ = 9;
    bool actionInstalled_ = false;
};

struct QVReservationDetailItemCellModel {
    std::shared_ptr<QVItemModel> itemModel;
    bool hasInventory = false;
};

class QVReservationDetailItemCell : public UICollectionViewCell {
    OBJC_CLASS(QVReservationDetailItemCell, UICollectionViewCell)
public:
    QVReservationDetailItemCell();
    static CGSize cellSize();
    static CGSize cellSizeWithoutInventory();
    void updateWithModel(const QVReservationDetailItemCellModel& model);

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& inventoryLabel() const { return inventoryLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }
    const std::optional<std::string>& pictureURL() const { return pictureURL_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> picture_, countMark_;
    std::shared_ptr<UILabel> titleLabel_, inventoryLabel_, priceLabel_, countLabel_;
    std::optional<std::string> pictureURL_;
};

// The pickup shop card: pickup mark and name, "（dealer）", location mark and
// full address. With the shop's supportOpenMap a tap on the card offers to
// open a map app at the shop (a toast when none is installed); without it
// the card ignores taps.
class QVReserveShopInfoCell : public UICollectionViewCell {
    OBJC_CLASS(QVReserveShopInfoCell, UICollectionViewCell)
public:
    QVReserveShopInfoCell();
    static CGSize cellSize();
    void updateWithModel(const std::shared_ptr<QVReservationShopInfo>& model);
    const std::shared_ptr<UIImageView>& pickUpMethodsImageView() const { return pickUpMethodsImageView_; }
    const std::shared_ptr<UILabel>& shopNameLabel() const { return shopNameLabel_; }
    const std::shared_ptr<UILabel>& tenantNameLabel() const { return tenantNameLabel_; }
    const std::shared_ptr<UIImageView>& lbsImageView() const { return lbsImageView_; }
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }
    void layoutSubviews() override;

private:
    void openMap();

    std::shared_ptr<QVReservationShopInfo> shopInfoModel_;
    std::shared_ptr<UIImageView> pickUpMethodsImageView_, lbsImageView_;
    std::shared_ptr<UILabel> shopNameLabel_, tenantNameLabel_, addressLabel_;
    bool tapInstalled_ = false;
};

// The reserving member, read when the card is made: name with the real-name
// badge, and the masked ID number after its card mark.
class QVReserveUserInfoCell : public UICollectionViewCell {
    OBJC_CLASS(QVReserveUserInfoCell, UICollectionViewCell)
public:
    QVReserveUserInfoCell();
    static CGSize cellSize();
    // The badge of a real-name status: 1 "certified", 2 "certifysubmitted",
    // 3 "certifyfailed", any other "uncertification".
    static std::string authStatusImageName(int64_t verifyStatus);
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UIImageView>& authStatusImageView() const { return authStatusImageView_; }
    const std::string& authStatusName() const { return authStatusName_; }
    const std::shared_ptr<UIImageView>& identityImageView() const { return identityImageView_; }
    const std::shared_ptr<UILabel>& idNumberLabel() const { return idNumberLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> nameLabel_, idNumberLabel_;
    std::shared_ptr<UIImageView> authStatusImageView_, identityImageView_;
    std::string authStatusName_;
};

class QVReservationShareCell;
class QVReservationShareCellDelegate {
public:
    virtual ~QVReservationShareCellDelegate() = default;
    virtual void shareImageTapped(QVReservationShareCell& cell) = 0;
};

class QVReservationShareCell : public UICollectionViewCell {
    OBJC_CLASS(QVReservationShareCell, UICollectionViewCell)
public:
    QVReservationShareCell();
    ~QVReservationShareCell() override;
    // (screen width - 30, 140).
    static CGSize cellSize();
    void setDelegate(std::weak_ptr<QVReservationShareCellDelegate> d);
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    void layoutSubviews() override;

private:
    std::weak_ptr<QVReservationShareCellDelegate> delegate_;
    std::shared_ptr<UIImageView> imageView_;
    bool tapInstalled_ = false;
};
