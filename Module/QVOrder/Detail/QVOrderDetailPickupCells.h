// The pickup card of the order detail: the deadline row (awaiting pickup, or
// to be paid at the store with the notice "该笔订单需在门店付款") with the
// server's rich-text description and the guide button, and the red
// pickup-code button. Taps go to the screen through the delegates.
#pragma once

#include <memory>
#include <string>

#include "QVOrder/Detail/QVOrderDetailCells.h"

class QVOrderPickTimeDelegate {
public:
    virtual ~QVOrderPickTimeDelegate() = default;
    // Empty by default, so implementing it is optional. The detail screen overrides it and pushes
    // the URL through the router.
    virtual void guideNoticeUrl(const std::string& url) {}
};

class QVOrderDetailQRCodeDelegate {
public:
    virtual ~QVOrderDetailQRCodeDelegate() = default;
    // The order id travels with the call, so the screen can request the code without asking the
    // cell again.
    virtual void toShowQRcode(const std::string& orderId) {}
};

class QVOrderDetailPickTimeCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailPickTimeCell, QVOrderDetailCardCell)
public:
    QVOrderDetailPickTimeCell() : QVOrderDetailPickTimeCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailPickTimeCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UILabel>& qvTitleL() const { return title_; }
    const std::shared_ptr<UILabel>& qvInvalidTimeL() const { return deadline_; }
    const std::shared_ptr<UIButton>& qvNoticeBtn() const { return guide_; }
    const std::shared_ptr<UILabel>& qvNoticeDescL() const { return desc_; }
    const std::string& pickUpGuideUrl() const { return guideUrl_; }
    std::shared_ptr<QVOrderPickTimeDelegate> delegate() const { return delegate_.lock(); }
    // Stored weakly because the screen owns the table that holds this cell; delegate() returns
    // null after the screen is gone.
    void setDelegate(const std::shared_ptr<QVOrderPickTimeDelegate>& d) { delegate_ = d; }
    // "yyy/MM/dd HH:mm" of the instant in the device's time zone.
    static std::string getDateFromTimestamp(int64_t milliseconds);
    // Gets the whole order rather than its pickup part. The controller adds the row only if
    // pickUpModelInfo() is set and the order has status 1, or status 0 with payChannel 1.
    void customCellWithData(const id& cell, const id& data) override;
    void guideNoticeAct();
    void layoutSubviews() override;

protected:
    // Where the title row starts (the offline cell puts its notice above).
    virtual CGFloat titleTop() const { return 17; }
    // Together with titleTop this is the hook by which a subclass moves the two text rows.
    virtual CGFloat descriptionTop() const;

    // Protected rather than private, so that the offline subclass can reach the inherited views.
    std::shared_ptr<UILabel> title_, deadline_, desc_;
    std::shared_ptr<UIButton> guide_;
    std::shared_ptr<UIImageView> guideIcon_;
    std::string guideUrl_;
    std::weak_ptr<QVOrderPickTimeDelegate> delegate_;
};

// Adds a notice label and new positions but inherits the data binding and the guide button. Since
// it derives from the pick-time cell, the controller's cast to that class matches it too and sets
// its delegate.
class QVOrderDetailOffLinePickTimeCell : public QVOrderDetailPickTimeCell {
    OBJC_CLASS(QVOrderDetailOffLinePickTimeCell, QVOrderDetailPickTimeCell)
public:
    QVOrderDetailOffLinePickTimeCell() : QVOrderDetailOffLinePickTimeCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailOffLinePickTimeCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UILabel>& qvOffLineTitleL() const { return offline_; }
    void layoutSubviews() override;

protected:
    CGFloat titleTop() const override;
    // A fixed 27 + 20 + 8 = 55 points from the top. It does not follow titleTop, so a change there
    // may need one here.
    CGFloat descriptionTop() const override { return 27 + 20 + 8; }

private:
    std::shared_ptr<UILabel> offline_;
};

class QVOrderDetailQRCodeCell : public QVOrderDetailCardCell {
    OBJC_CLASS(QVOrderDetailQRCodeCell, QVOrderDetailCardCell)
public:
    QVOrderDetailQRCodeCell() : QVOrderDetailQRCodeCell(UITableViewCellStyle::Default, "") {}
    QVOrderDetailQRCodeCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UIButton>& qvQRCodeBtn() const { return button_; }
    const std::string& orderId() const { return orderId_; }
    std::shared_ptr<QVOrderDetailQRCodeDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVOrderDetailQRCodeDelegate>& d) { delegate_ = d; }
    void customCellWithData(const id& cell, const id& data) override;
    void toShowQRcode();
    // The controller builds this row with corner position 3, the end of the pickup card, so no
    // line is drawn there.
    bool drawsBottomLine() const override { return cornerType() == 1 || cornerType() == 2; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIButton> button_;
    // An own copy of the id, so a later tap does not depend on the order model still being alive.
    std::string orderId_;
    std::weak_ptr<QVOrderDetailQRCodeDelegate> delegate_;
};
