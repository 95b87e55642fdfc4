// "zuderezado://changeshop": a product page's store switch. The page's call
// waits in QVChangeShopBridgeDB; the screen shows the page's store and the
// other stores of the city, lets the member look at another city of the
// province, and answers the page with the chosen store's id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "JQUI/Feedback/JQErrorView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVShop/QVChangeShopViewModel.h"
#include "QVShop/QVChangeShopViews.h"
#include "QVShop/QVShopTableViewSectionData.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

inline constexpr const char* kQVChangeShopURL = "zuderezado://changeshop";

class QVChangeShopCell : public JQTableViewCell {
    OBJC_CLASS(QVChangeShopCell, JQTableViewCell)
public:
    QVChangeShopCell(UITableViewCellStyle style, std::string reuseIdentifier);
    // Only an item whose store is set; anything else is reported and ignored.
    void setViewModel(const QVChangeShopItemViewModelPtr& viewModel);
    QVChangeShopItemViewModelPtr viewModel() const { return viewModel_; }
    // The cell's metrics, measured with one hidden label (the sample text
    // "澜岫" for the line heights).
    static CGFloat titleLabelHeight();
    static CGFloat distanceLabelHeight();
    // Flag 1: the title shares its line with the tick or the badge.
    static CGFloat titleLabelMaxWidth(int flag);
    static CGFloat titleLabelWidthWithModel(const QVChangeShopItemViewModelPtr& viewModel);
    static CGFloat addressLabelWidth();
    static CGFloat addressLabelHeightWithModel(const QVChangeShopItemViewModelPtr& viewModel);
    static CGFloat cellContentHeightWithModel(const QVChangeShopItemViewModelPtr& viewModel);
    static CGFloat cellHeightWithModel(const QVChangeShopItemViewModelPtr& viewModel);
    void layoutSubviews() override;

    std::shared_ptr<UIView> bgView;
    std::shared_ptr<UILabel> shopTitleLabel, distanceLabel, addressLabel;
    std::shared_ptr<UIImageView> addressIcon, selectedIcon, hasInventoryIcon;

private:
    QVChangeShopItemViewModelPtr viewModel_;
};

class QVChangeShopController : public JQBaseController,
                               public LWRouteTargetProtocol,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
    OBJC_CLASS(QVChangeShopController, JQBaseController)
public:
    ~QVChangeShopController() override;
    static std::string urlPath() { return kQVChangeShopURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // The screen takes its input from the pending call only.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void prepareShopData();
    void queryShopList();
    void handleData();
    void generateCellDatas();
    void showCities();
    void onCellSelected(const QVChangeShopItemViewModelPtr& item);

    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(cellDatas.size()); }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView*, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    QVChangeShopViewModel viewModel;
    std::vector<QVShopTableViewSectionData> cellDatas;
    std::shared_ptr<JQTableView> tableView() const { return tableView_; }
    std::shared_ptr<QVCitySwitchView> shopSwitchView() const { return shopSwitchView_; }
    std::shared_ptr<UILabel> cityNameLabel() const { return shopSwitchView_->cityNameLabel(); }
    std::shared_ptr<QVChangeShopBubbleView> bubbleView() const { return bubbleView_; }
    std::shared_ptr<JQErrorView> noDataErrorView() const { return noDataErrorView_; }

private:
    const QVChangeShopItemViewModelPtr* itemAt(const NSIndexPath& indexPath) const;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<QVCitySwitchView> shopSwitchView_;
    std::shared_ptr<QVChangeShopBubbleView> bubbleView_;
    std::shared_ptr<JQErrorView> noDataErrorView_;
    CGFloat barHeight_ = 44;
};
