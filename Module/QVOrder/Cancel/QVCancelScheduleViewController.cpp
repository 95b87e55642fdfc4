/*
 * Turns the route's list of cancellation steps into the rows of a numbered timeline.
 * receiveRoute() fills steps_, refreshStaticData() makes a row record with cell class and height
 * for each step, and the table callbacks answer from those records. The route may arrive before or
 * after the view has loaded: viewDidLoad() builds the rows in the first case, receiveRoute() in
 * the second. Row heights are worked out from the text before a cell exists, so the margins in the
 * cell's layout and the constants in textHeight() and refreshStaticData() have to change together.
 */
#include "QVOrder/Cancel/QVCancelScheduleViewController.h"

#include <algorithm>
#include <cmath>

#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIBezierPath.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVOrder/Models/QVOrderCardSupport.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVCancelScheduleTopCell);
OBJC_REGISTER(QVCancelScheduleBottomCell);
OBJC_REGISTER(QVCancelScheduleViewController);
LW_EXPORT_ROUTE(QVCancelScheduleViewController);
JQ_EXPORT_URL_PATH(QVCancelScheduleViewController);

namespace {

using C = JQStyleConfiguration;

// Used for measuring only. The bold 16 font and the spacing of 8 repeat what the cell sets on its
// label; if the two differ, rows come out too tall or cut their text.
NSAttributes stepAttributes(NSTextAlignment alignment, NSLineBreakMode mode) {
    NSAttributes a;
    a.font = UIFont::boldSystemFontOfSize(16);
    NSParagraphStyle p;
    p.lineSpacing = 8;
    p.lineBreakMode = mode;
    p.alignment = alignment;
    a.paragraphStyle = p;
    return a;
}

}  // namespace

QVCancelScheduleTopCell::QVCancelScheduleTopCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(QVOrderPalette(&C::background1));
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    background_ = std::make_shared<UIView>();
    background_->setBackgroundColor(UIColor::clearColor());
    contentView()->addSubview(background_);
    circle_ = std::make_shared<UIButton>();
    circle_->layer()->setCornerRadius(10);
    circle_->setClipsToBounds(true);
    circle_->setBackgroundColor(QVOrderPalette(&C::red));
    setStyleCode(circle_, "14_white_regular");
    background_->addSubview(circle_);
    title_ = std::make_shared<UILabel>();
    title_->setFont(UIFont::boldSystemFontOfSize(16));
    title_->setTextColor(QVOrderPalette(&C::black));
    title_->setTextAlignment(NSTextAlignmentLeft);
    title_->setLineBreakMode(NSLineBreakByCharWrapping);
    // A label shows one line by default, which would cut a longer step text.
    title_->setNumberOfLines(1000);
    background_->addSubview(title_);
    // Not added to the card yet: layoutSubviews() does that only for a cell that draws a
    // connector.
    line_ = std::make_shared<UIView>();
}

// Font, colour, wrapping and alignment are read back from the label, so they must be set on it
// before this call, as the constructor does.
void QVCancelScheduleTopCell::setTextLineSpacing(const std::string& text, double spacing) {
    NSAttributes a;
    a.font = title_->font();
    a.foregroundColor = title_->textColor();
    NSParagraphStyle p;
    p.lineSpacing = spacing;
    p.lineBreakMode = title_->lineBreakMode();
    p.alignment = title_->textAlignment();
    a.paragraphStyle = p;
    title_->setAttributedText(NSAttributedString(text, a));
}

// A null step still gets its number, with an empty text. Numbers start at 1 for row 0, and that
// row's circle sits 32 lower, the same 32 that refreshStaticData() adds to its height.
void QVCancelScheduleTopCell::customCellIndexPathWithData(const NSIndexPath& path,
                                                          const std::shared_ptr<QVOrderListCancelStepModel>& step) {
    setTextLineSpacing(step ? step->detailMsg : std::string(), 8);
    circle_->setTitle(std::to_string(path.row() + 1), UIControlStateNormal);
    circleTop_ = path.row() == 0 ? 32 : 0;
    setNeedsLayout();
}

void QVCancelScheduleTopCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    background_->setFrame(CGRectMake(10, 0, std::max<CGFloat>(0, b.size.width - 20), b.size.height));
    const CGRect card = background_->bounds();
    circle_->setFrame(CGRectMake(23, circleTop_, 20, 20));
    const CGFloat textLeft = 23 + 20 + 16;
    // With content 375 wide the card is 355 and the text 355 - 59 - 20 = 276, which equals the 375
    // - 99 that textHeight() measures with on a screen of that width.
    const CGFloat textWidth = std::max<CGFloat>(0, card.size.width - textLeft - 20);
    title_->setFrame(CGRectMake(textLeft, circleTop_, textWidth, title_->sizeThatFits(CGSizeMake(textWidth, 10000)).height));
    if (!drawsConnector()) return;
    if (!line_->superview()) background_->addSubview(line_);
    const CGFloat top = circleTop_ + 20;
    // Runs from the circle's bottom to the card's bottom, where the next row's circle starts at 0,
    // so the timeline looks unbroken. Its x range of 32.5 to 33.5 is centred on the circle's
    // middle at 33.
    line_->setFrame(CGRectMake(23 + 10 - 0.5, top, 1, std::max<CGFloat>(0, card.size.height - top)));
    // The dashed line is rebuilt from the connector's frame at every pass.
    if (dash_) dash_->removeFromSuperlayer();
    dash_ = CAShapeLayer::layer();
    const CGRect lb = line_->bounds();
    dash_->setBounds(lb);
    dash_->setPosition(CGPointMake(lb.size.width, lb.size.height / 2));
    dash_->fillColor.reset();
    dash_->strokeColor = QVOrderPalette(&C::gray1).CGColor();
    dash_->lineWidth = lb.size.width;
    dash_->lineJoin = kCALineJoinRound;
    dash_->lineDashPattern = {2, 2};
    UIBezierPath path = UIBezierPath::bezierPath();
    path.moveToPoint(CGPointMake(0, 0));
    path.addLineToPoint(CGPointMake(0, lb.size.height));
    dash_->path = path.CGPath();
    line_->layer()->addSublayer(dash_);
}

std::shared_ptr<LWControllerRouterConfig> QVCancelScheduleViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Steps are replaced only when the parameter is a JSON object holding an array; any other input
// returns early and keeps the current ones. An empty array does clear them.
void QVCancelScheduleViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    auto it = params->find("orderCancelStepList");
    if (it == params->end() || !it->is_array()) return;
    steps_.clear();
    // An element that is no step record still counts as a numbered step, without text.
    for (const auto& element : *it) {
        auto step = QVOrderListCancelStepModel::modelWithJSON(element);
        steps_.push_back(step ? step : std::make_shared<QVOrderListCancelStepModel>());
    }
    // Before the view has loaded nothing needs refreshing, as viewDidLoad() builds the rows from
    // steps_.
    if (isViewLoaded()) refreshStaticData();
}

// The 99 is what the cell leaves free beside the text: 20 for the card's two margins, 59 before
// the text and 20 after it. The measured height is bounded by 1000.
double QVCancelScheduleViewController::textHeight(const std::string& text) {
    const double width = UIScreen::mainScreen()->bounds().size.width - 99;
    const NSAttributedString measured(text, stepAttributes(NSTextAlignmentNatural, NSLineBreakByCharWrapping));
    return measured.boundingRectWithSize(CGSizeMake(width, 1000),
                                         NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading |
                                             NSStringDrawingTruncatesLastVisibleLine)
        .size.height;
}

// Asks for the controller's view to get a frame, so a first call before the view has loaded makes
// it load.
const std::shared_ptr<QVCancelScheduleView>& QVCancelScheduleViewController::selfView() {
    if (!selfView_) {
        selfView_ = std::make_shared<QVCancelScheduleView>(view()->frame());
        selfView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    return selfView_;
}

void QVCancelScheduleViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("取消进度");
    view()->addSubview(selfView());
    auto self = self_as<QVCancelScheduleViewController>();
    // Data source and delegate are set before refreshStaticData(), whose reload asks them for the
    // rows.
    qvTableView()->setDataSource(self);
    qvTableView()->setDelegate(self);
    refreshStaticData();
}

// Rebuilds the records from scratch, so it can be called again whenever steps_ changes.
void QVCancelScheduleViewController::refreshStaticData() {
    staticDataList_.clear();
    std::vector<std::shared_ptr<QVStaticTableCellData>> section;
    for (size_t i = 0; i < steps_.size(); ++i) {
        auto data = std::make_shared<QVStaticTableCellData>();
        // Of three steps, the first two get the cell with a connector and the third the one
        // without; a single step gets the one without.
        data->setCellClass(i + 1 < steps_.size() ? QVCancelScheduleTopCell::class_() : QVCancelScheduleBottomCell::class_());
        // The 50 is the gap below the text down to the next circle. A text 20 high gives 20 + 50 +
        // 32 = 102 for the first row and 70 for a later one.
        data->setCellHeight(textHeight(steps_[i]->detailMsg) + 50 + (i == 0 ? 32 : 0));
        data->setCellCustomSEL("customCellIndexPath:withData:");
        data->setSectionHeaderHeight(0);
        data->setModel(steps_[i]);
        section.push_back(data);
    }
    // The section is added even without steps, so the table then has one section with no rows.
    staticDataList_.push_back(section);
    // Tests the field instead of calling selfView(), which would create the content view just to
    // reload it.
    if (selfView_) selfView_->qvTableView()->reloadData();
}

long QVCancelScheduleViewController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    if (section < 0 || static_cast<size_t>(section) >= staticDataList_.size()) return 0;
    return static_cast<long>(staticDataList_[section].size());
}

std::shared_ptr<UITableViewCell> QVCancelScheduleViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                               const NSIndexPath& path) {
    // at() throws for a path outside the records, so the table may only ask for rows that the
    // counts above have announced.
    const auto& data = staticDataList_.at(path.section()).at(path.row());
    auto cell = tableView->dequeueReusableCellWithIdentifier(data->cellReuseIdentifier());
    if (!cell) {
        cell = std::dynamic_pointer_cast<UITableViewCell>(data->cellClass()->createInstance());
        // createInstance() takes no identifier, so it is set here; without it the cell could not
        // be found again for reuse under this name.
        cell->kvSetReuseIdentifier(data->cellReuseIdentifier());
    }
    // The cell for the last step derives from this class, so the cast succeeds for both kinds.
    if (auto step = std::dynamic_pointer_cast<QVCancelScheduleTopCell>(cell)) {
        step->customCellIndexPathWithData(path, std::dynamic_pointer_cast<QVOrderListCancelStepModel>(data->model()));
        step->setCornerType(data->cornerType());
    }
    return cell;
}

// A path outside the records, or a record without a positive height, gets a height of 10.
CGFloat QVCancelScheduleViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) {
    if (path.section() < 0 || static_cast<size_t>(path.section()) >= staticDataList_.size()) return 10;
    const auto& rows = staticDataList_[path.section()];
    if (path.row() < 0 || static_cast<size_t>(path.row()) >= rows.size()) return 10;
    return rows[path.row()]->cellHeight() > 0 ? rows[path.row()]->cellHeight() : 10;
}

// A step opens nothing when tapped; the row is just deselected.
void QVCancelScheduleViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) {
    if (path.section() >= 0 && static_cast<size_t>(path.section()) < staticDataList_.size()) tableView->deselectRowAtIndexPath(path, true);
}
