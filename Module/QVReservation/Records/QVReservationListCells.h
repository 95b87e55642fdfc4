// The views of the records screen: its table, the record card, the
// load-more row, the empty state (with its own load-more button) and the
// failure state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "QVReservation/IndexList/QVReserveListItemModel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// Supplies the visible pieces of the records list as classes that hold their own subviews and hand
// most of them out through const getters. The controller pushes data in: a record into the card
// cell, a title and a callback into the load-more cell and the empty view. Taps travel back
// through those callbacks, so the views need to know nothing of paging or of the controller. The
// table class adds no behaviour to its base, only a runtime class of its own.
class QVReservationTableView : public JQTableView {
    OBJC_CLASS(QVReservationTableView, JQTableView)
public:
    using JQTableView::JQTableView;
};

// One record: date, session tag, status, product, picture, price and count
// on a white card of radius 12. Row height 177.
class QVReservationTableViewCell : public JQTableViewCell {
    OBJC_CLASS(QVReservationTableViewCell, JQTableViewCell)
public:
    static constexpr CGFloat kRowHeight = 177;
    QVReservationTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // Table cells are reused, so this one may still show another record when it is called;
    // whatever a record leaves unset has to be cleared here too.
    void updateItemInfo(const std::shared_ptr<QVReserveListItemModel>& model);
    // Six strings of one type stand in a row, so two swapped arguments still compile; keep callers
    // to the order title, status, time, price, description, count. A record without a picture
    // passes std::nullopt as the URL.
    void setTitle(const std::string& title, const std::string& status, const std::string& timeString,
                  const std::string& price, const std::string& desc, const std::string& count,
                  const std::optional<std::string>& imageUrl);
    static UIColor statusLabelColorWithStatus(int64_t status);

    const std::shared_ptr<UIView>& contentBackView() const { return contentBackView_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& descLabel() const { return descLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }
    const std::shared_ptr<UIImageView>& coverImageView() const { return coverImageView_; }
    const std::optional<std::string>& coverURL() const { return coverURL_; }

    void layoutSubviews() override;

private:
    void build();

    std::shared_ptr<UIView> contentBackView_;
    std::shared_ptr<UILabel> timeLabel_, titleLabel_, descLabel_, priceLabel_, statusLabel_, countLabel_;
    std::shared_ptr<UIImageView> coverImageView_, signImageView_;
    std::optional<std::string> coverURL_;
};

class QVReservationLoadMoreTableViewCell : public JQTableViewCell {
    OBJC_CLASS(QVReservationLoadMoreTableViewCell, JQTableViewCell)
public:
    static constexpr CGFloat kRowHeight = 60;
    QVReservationLoadMoreTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // The controller calls this each time the table asks for the row, so a reused cell is
    // configured repeatedly and must end up with the latest callback only.
    void setupUIWithTitle(const std::string& title, std::function<void()> callback);
    void loadMoreClicked();
    const std::shared_ptr<UIButton>& loadMoreButton() const { return loadMoreButton_; }

private:
    std::shared_ptr<UIButton> loadMoreButton_;
    // Empty until a callback is set; calling an empty std::function throws, so test it first.
    std::function<void()> loadMoreClickedBlock_;
};

class QVReservationListEmptyView : public UIView {
    OBJC_CLASS(QVReservationListEmptyView, UIView)
public:
    explicit QVReservationListEmptyView(CGRect frame);
    // The text is set by the first configuration only; the button is made
    // anew each time and only when the server holds more records.
    void setupUIWithTitle(const std::string& title, bool hasMore, std::function<void()> moreClickedCallback);

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // Null while no button has been made, which is why the controller tests it before enabling it.
    const std::shared_ptr<UIButton>& loadMoreButton() const { return loadMoreButton_; }

private:
    std::shared_ptr<UIImageView> emptyImageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> loadMoreButton_;
    std::function<void()> loadMoreCallback_;
};

class QVReservationListErrorTipsView : public UIView {
    OBJC_CLASS(QVReservationListErrorTipsView, UIView)
public:
    // Builds no subviews: tipsLabel() answers null until showErrorView() has run.
    explicit QVReservationListErrorTipsView(CGRect frame) : UIView(frame) {}
    void showErrorView();
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }

private:
    std::shared_ptr<UIImageView> errorImageView_;
    std::shared_ptr<UILabel> tipsLabel_;
};
