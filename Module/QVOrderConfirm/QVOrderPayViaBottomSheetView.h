// The pay-channel sheet of the checkout ("选择支付方式"): a title row, one
// row per channel with a check mark on the selected one and a cancel bar,
// shown at the bottom of a dimmed transparent modal host. Choosing a channel
// reports it through onSelectedHandler and closes the sheet; cancelling only
// closes it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "QVOrderConfirm/QVOrderPayBatchModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

// A modal host that dims what lies beneath and shows its content at the bottom edge.
class QVBottomActionSheetViewController : public UIViewController {
    OBJC_CLASS(QVBottomActionSheetViewController, UIViewController)
public:
    static std::shared_ptr<QVBottomActionSheetViewController> showsIn(const std::shared_ptr<UIViewController>& presenter,
                                                                       const std::shared_ptr<UIView>& contentView);
    void updateContentView(const std::shared_ptr<UIView>& view);
    void callDismiss();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }

private:
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> backgroundView_;
};

// A plain view that reports a finished touch (wherever the finger is lifted) and dims while touched.
class QVOrderTouchRowView : public UIView {
    OBJC_CLASS(QVOrderTouchRowView, UIView)
public:
    std::function<void()> onTap;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
};

class QVOrderPayViaBottomSheetItemView : public QVOrderTouchRowView {
    OBJC_CLASS(QVOrderPayViaBottomSheetItemView, QVOrderTouchRowView)
public:
    explicit QVOrderPayViaBottomSheetItemView(const std::shared_ptr<QVOrderPayChannelModel>& channel);
    std::weak_ptr<QVOrderPayChannelModel> payVia;
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& indicatorIcon() const { return indicatorIcon_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> indicatorIcon_;
};

class EdgeCancelButton : public QVOrderTouchRowView {
    OBJC_CLASS(EdgeCancelButton, QVOrderTouchRowView)
public:
    EdgeCancelButton();
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
};

class QVOrderPayViaBottomSheetView : public UIView {
    OBJC_CLASS(QVOrderPayViaBottomSheetView, UIView)
public:
    QVOrderPayViaBottomSheetView();
    std::function<void(const std::shared_ptr<QVOrderPayChannelModel>&)> onSelectedHandler;
    std::weak_ptr<QVBottomActionSheetViewController> targetVC;

    void setPayVia(const std::shared_ptr<QVOrderPayChannelModel>& payVia);
    void setPayViaList(const std::vector<std::shared_ptr<QVOrderPayChannelModel>>& list);
    void onTap(QVOrderPayViaBottomSheetItemView* row);
    void onCancel();
    const std::shared_ptr<QVOrderPayChannelModel>& payVia() const { return payVia_; }
    const std::vector<std::shared_ptr<QVOrderPayViaBottomSheetItemView>>& items() const { return items_; }
    const std::shared_ptr<EdgeCancelButton>& cancelButton() const { return cancelButton_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<EdgeCancelButton> cancelButton_;
    std::vector<std::shared_ptr<QVOrderPayViaBottomSheetItemView>> items_;
    std::shared_ptr<QVOrderPayChannelModel> payVia_;
    std::vector<std::shared_ptr<QVOrderPayChannelModel>> payViaList_;
};
