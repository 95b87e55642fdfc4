// The cancel progress ("zuderezado://ordercancelprg", "取消进度"): the steps
// of an order's cancellation as a numbered timeline, from the route
// parameter "orderCancelStepList" (a JSON array of {createTime, detailMsg});
// anything else shows an empty table. The screen sends no request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrder/Cancel/QVCancelScheduleView.h"
#include "QVOrder/Models/QVOrderListModel.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"

// A step of the timeline: a red numbered circle and the step's text; every
// step but the last draws a dashed line down to the next.
class QVCancelScheduleTopCell : public JQTableViewCell {
    OBJC_CLASS(QVCancelScheduleTopCell, JQTableViewCell)
public:
    // Passes an empty reuse identifier; the controller sets the real one after creating the cell.
    QVCancelScheduleTopCell() : QVCancelScheduleTopCell(UITableViewCellStyle::Default, "") {}
    QVCancelScheduleTopCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UIView>& qvBackgrondV() const { return background_; }
    const std::shared_ptr<UIButton>& qvPayCheckBtn() const { return circle_; }
    const std::shared_ptr<UILabel>& qvTitleL() const { return title_; }
    // Has no superview until the first layout that draws a connector.
    const std::shared_ptr<UIView>& qvLineV() const { return line_; }
    // Null until a connector has been laid out, and a new layer after each such pass, so a pointer
    // to it should not be kept.
    const std::shared_ptr<CAShapeLayer>& dashLayer() const { return dash_; }
    // Read in layoutSubviews() on each pass; false ends the layout after the circle and the text.
    virtual bool drawsConnector() const { return true; }

    // Takes both the number and the top offset from the row, so a reused cell must be given its
    // new path along with its step.
    void customCellIndexPathWithData(const NSIndexPath& path, const std::shared_ptr<QVOrderListCancelStepModel>& step);
    void setTextLineSpacing(const std::string& text, double spacing);
    void layoutSubviews() override;

private:
    // Transparent holder of the circle, text and connector, set in by 10 on each side of the cell.
    std::shared_ptr<UIView> background_;
    std::shared_ptr<UIButton> circle_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIView> line_;
    std::shared_ptr<CAShapeLayer> dash_;
    // Top of the circle and of the text: 32 in the first row, 0 in the others. Kept from the data
    // call for the layout pass that follows.
    CGFloat circleTop_ = 0;
};

// The last step of the timeline, which has no next circle to lead to. Data handling and layout are
// inherited; only the connector is switched off.
class QVCancelScheduleBottomCell : public QVCancelScheduleTopCell {
    OBJC_CLASS(QVCancelScheduleBottomCell, QVCancelScheduleTopCell)
public:
    QVCancelScheduleBottomCell() : QVCancelScheduleBottomCell(UITableViewCellStyle::Default, "") {}
    QVCancelScheduleBottomCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : QVCancelScheduleTopCell(style, std::move(reuseIdentifier)) {}
    bool drawsConnector() const override { return false; }
};

// Owns the steps and the row records built from them, and serves as the table's data source and
// delegate. The records are a derived copy, so a change to the steps shows only after
// refreshStaticData().
class QVCancelScheduleViewController : public JQBaseController,
                                       public LWRouteTargetProtocol,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate {
    OBJC_CLASS(QVCancelScheduleViewController, JQBaseController)
public:
    // Shared by urlPath() and configureRouter(), so the address is changed in this one place.
    static constexpr const char* kURLPath = "zuderezado://ordercancelprg";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    void refreshStaticData();

    // The content view, made on first use with the controller's view's frame.
    const std::shared_ptr<QVCancelScheduleView>& selfView();
    // Goes through selfView(), so it may create the content view.
    const std::shared_ptr<UITableView>& qvTableView() { return selfView()->qvTableView(); }
    const std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>>& staticDataList() const { return staticDataList_; }
    const std::vector<std::shared_ptr<QVOrderListCancelStepModel>>& orderCancelStepList() const { return steps_; }
    // Height of a step's text at the screen's width.
    static double textHeight(const std::string& text);

    // Zero until refreshStaticData() has run for the first time, then one, even when there are no
    // steps.
    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(staticDataList_.size()); }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long) override { return 0; }
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override { return 10; }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override;

private:
    std::shared_ptr<QVCancelScheduleView> selfView_;
    // Rows by section, then by row; the table's counts, cells and heights are read from here.
    std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>> staticDataList_;
    // Holds no null entries, which lets refreshStaticData() read each step's text without a check.
    std::vector<std::shared_ptr<QVOrderListCancelStepModel>> steps_;
};
