/*
 * Turns a product page's pending call into a list of stores, and a tap on a store into the answer
 * to that page. viewDidLoad builds the views, then prepareShopData reads the call into the view
 * model; with a usable region queryShopList asks the server, otherwise the list step runs at once.
 * Both paths meet in handleData, which rebuilds the items, then the rows, then the bubble's state.
 * The table callbacks read two parallel structures, cellDatas for sections and heights and
 * viewModel for the items, which itemAt joins. Choosing another city updates the view model and
 * queries again.
 */
#include "QVShop/QVChangeShopController.h"

#include <cfloat>
#include <cstdio>

#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVLBS/QVLBSServices.h"
#include "QVLog/QVLogger.h"
#include "QVShop/QVChangeShopBridgeDB.h"
#include "QVShop/QVShopAddressView.h"
#include "QVShop/QVShopRegionPicker.h"
#include "QVShop/QVShopReport.h"
#include "QVShop/QVShopStatistics.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewHeaderFooterView.h"

OBJC_REGISTER(QVChangeShopCell);
OBJC_REGISTER(QVChangeShopController);
LW_EXPORT_ROUTE(QVChangeShopController);

namespace {

// These titles are also keys: itemAt, the cell callback and the selection callback compare
// sectionTitle with them to tell the two sections apart.
const std::string kSelectedSection = "已选择门店";
const std::string kNearbySection = "附近门店";

std::shared_ptr<UILabel> styledLabel(const char* code) {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, code);
    return label;
}

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The one hidden label the cell's metrics measure with: the text's fitting
// size under the style, within `size`, in at most `lines` lines (0: any).
CGSize measure(const char* code, const std::string& text, CGSize size, long lines) {
    // One label serves every measurement, so style, line limit and text must all be set on each
    // call, or the previous caller's values would leak into the result. The pointer is never
    // deleted, so the label is not torn down at program exit.
    static auto* label = new std::shared_ptr<UILabel>(std::make_shared<UILabel>());
    setStyleCode(*label, code);
    (*label)->setNumberOfLines(lines);
    (*label)->setText(text);
    return (*label)->sizeThatFits(size);
}

constexpr const char* kSampleText = "澜岫";
const CGSize kUnbounded = CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX);

std::string itemDescription(const QVChangeShopItemViewModelPtr& item) {
    if (!item) return "(null)";
    char text[96];
    // snprintf bounds the text to the 96-byte buffer and terminates it.
    std::snprintf(text, sizeof text, "<QVChangeShopItemViewModel: %p>", static_cast<const void*>(item.get()));
    return text;
}

}  // namespace

std::shared_ptr<QVChangeShopBridgeDB> QVChangeShopBridgeDB::sharedInstance() {
    // Not destroyed at exit, so a controller's destructor that runs late can still reach it to
    // clear the call.
    static auto* shared = new std::shared_ptr<QVChangeShopBridgeDB>(std::make_shared<QVChangeShopBridgeDB>());
    return *shared;
}

// ------------------------------------------------------------ cell

QVChangeShopCell::QVChangeShopCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    // The cell is 10 points taller than its white card; the clear background lets the table's grey
    // show through as the gap between cards.
    setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    bgView = std::make_shared<UIView>();
    bgView->setBackgroundColor(UIColor::whiteColor());
    bgView->layer()->setCornerRadius(12);
    bgView->setClipsToBounds(true);
    shopTitleLabel = styledLabel("16_black_bold");
    distanceLabel = styledLabel("12_gray2_regular");
    addressLabel = styledLabel("12_gray2_regular");
    addressLabel->setNumberOfLines(2);
    // A UILabel ignores touches by default, so without this the tap action added in setViewModel
    // would not fire.
    addressLabel->setUserInteractionEnabled(true);
    addressIcon = std::make_shared<UIImageView>(UIImage_jq_imageNamed("changeshop_address_ic", "QVShop"));
    selectedIcon = std::make_shared<UIImageView>(UIImage_jq_imageNamed("changeshop_selected_ic", "QVShop"));
    hasInventoryIcon = std::make_shared<UIImageView>(UIImage_jq_imageNamed("changeshop_noinventory_ic", "QVShop"));
    contentView()->addSubview(bgView);
    for (const std::shared_ptr<UIView>& v : std::initializer_list<std::shared_ptr<UIView>>{
             shopTitleLabel, distanceLabel, addressLabel, addressIcon, selectedIcon, hasInventoryIcon}) {
        bgView->addSubview(v);
    }
}

void QVChangeShopCell::setViewModel(const QVChangeShopItemViewModelPtr& item) {
    if (!item || !item->model) {
        qvshop::reportMessage("QVChangeShopCell setViewModel error! viewModel = " + itemDescription(item));
        return;
    }
    viewModel_ = item;
    const auto& shop = *item->model;
    shopTitleLabel->setText(shop.name);
    // This label shows shopTel, whatever its name suggests.
    distanceLabel->setText(shop.shopTel);
    addressLabel->setText(shop.fullAddress);
    // The tick and the badge exclude each other. With hasInventory 0 the badge shows and the tick
    // stays hidden even on the selected item; with any other value the badge is hidden and the
    // tick follows isSelected.
    if (shop.hasInventory != 0) {
        hasInventoryIcon->setHidden(true);
        selectedIcon->setHidden(!item->isSelected());
    } else {
        selectedIcon->setHidden(true);
        hasInventoryIcon->setHidden(false);
    }
    // The tap block holds the item weakly, so a cell does not keep an item of a replaced list
    // alive; a tap after the item is gone does nothing.
    std::weak_ptr<QVChangeShopItemViewModel> weakItem = item;
    addTapActionWithBlock(addressLabel, [weakItem](UIGestureRecognizer&) {
        auto tapped = weakItem.lock();
        if (!tapped || !tapped->model) return;
        QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
            tapped->model->lat, tapped->model->lng, tapped->model->name, tapped->model->address, nullptr);
    });
    // The title's width and the address's height come from the item, so a reused cell needs its
    // frames computed again.
    setNeedsLayout();
}

CGFloat QVChangeShopCell::titleLabelHeight() {
    // The height comes from the sample text and not from the store's name, so a store with an
    // empty name still reserves the title line.
    return measure("16_black_bold", kSampleText, kUnbounded, 0).height;
}

CGFloat QVChangeShopCell::distanceLabelHeight() {
    return measure("12_gray2_regular", kSampleText, kUnbounded, 0).height;
}

CGFloat QVChangeShopCell::titleLabelMaxWidth(int flag) {
    // On a 375-point screen: 375 less the card's two 15-point margins, the 18-point left inset and
    // the 15-point right inset gives 312. Flag 1 also takes off the 24-point icon and a 4-point
    // gap, which gives 284.
    const CGFloat width = screenWidth() - 30 - 18 - 15;
    return flag == 1 ? width - 24 - 4 : width;
}

CGFloat QVChangeShopCell::titleLabelWidthWithModel(const QVChangeShopItemViewModelPtr& item) {
    if (!item || !item->model || item->model->name.empty()) return 0;
    // Covers both cases of setViewModel in which an icon is visible: the tick of a selected item
    // or the badge of one without stock.
    const bool besideIcon = item->isSelected() || item->model->hasInventory == 0;
    return std::min(measure("16_black_bold", item->model->name, kUnbounded, 1).width,
                    titleLabelMaxWidth(besideIcon ? 1 : 0));
}

CGFloat QVChangeShopCell::addressLabelWidth() {
    // A 375-point screen gives 295. In the 345-point card the label starts at x = 32 (18 inset, 12
    // icon, 2 gap) and ends at 327, which leaves 18 on the right as well.
    return screenWidth() - 30 - 36 - 12 - 2;
}

CGFloat QVChangeShopCell::addressLabelHeightWithModel(const QVChangeShopItemViewModelPtr& item) {
    if (!item || !item->model || item->model->fullAddress.empty()) return 0;
    // The limit of 2 lines must match addressLabel's own numberOfLines, or the row height and the
    // drawn text would disagree.
    return measure("12_gray2_regular", item->model->fullAddress, CGSizeMake(addressLabelWidth(), CGFLOAT_MAX), 2)
        .height;
}

CGFloat QVChangeShopCell::cellContentHeightWithModel(const QVChangeShopItemViewModelPtr& item) {
    // Top to bottom: 15 inset, title, 5 gap, second line, 5 gap, address, 15 inset. With line
    // heights of 22 and 17 and an address of 34 that is 113. These gaps repeat the offsets in
    // layoutSubviews, so change both together.
    return titleLabelHeight() + 15 + 5 + distanceLabelHeight() + 5 + addressLabelHeightWithModel(item) + 15;
}

CGFloat QVChangeShopCell::cellHeightWithModel(const QVChangeShopItemViewModelPtr& item) {
    // The extra 10 is the gap below the card, which layoutSubviews takes off again for bgView: 113
    // becomes a row of 123.
    return cellContentHeightWithModel(item) + 10;
}

void QVChangeShopCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    bgView->setFrame(CGRectMake(15, 0, content.size.width - 30, content.size.height - 10));
    const CGFloat cardWidth = bgView->bounds().size.width;
    const CGFloat titleHeight = titleLabelHeight();
    // Uses the same static metrics as the row height. Without an item the width is 0 and the title
    // is not visible.
    shopTitleLabel->setFrame(CGRectMake(18, 15, titleLabelWidthWithModel(viewModel_), titleHeight));
    distanceLabel->setFrame(
        CGRectMake(19.5, CGRectGetMaxY(shopTitleLabel->frame()) + 5, cardWidth - 40, distanceLabelHeight()));
    const CGFloat secondBottom = CGRectGetMaxY(distanceLabel->frame());
    // The icon starts 2.5 points lower than the address text; against a 17-point first line both
    // centres then lie 13.5 below secondBottom.
    addressIcon->setFrame(CGRectMake(18, secondBottom + 7.5, 12, 12));
    addressLabel->setFrame(CGRectMake(CGRectGetMaxX(addressIcon->frame()) + 2, secondBottom + 5, addressLabelWidth(),
                                      addressLabelHeightWithModel(viewModel_)));
    // Centred on the title line: with a title height of 22, y is 15 + (22 - 24) / 2 = 14. In a
    // 345-point card x is 306, 4 points past the 302 where the widest title beside an icon ends.
    selectedIcon->setFrame(CGRectMake(cardWidth - 15 - 24, shopTitleLabel->frame().origin.y + (titleHeight - 24) / 2, 24, 24));
    // Sits flush in the card's top right corner, where bgView's clipping rounds it off.
    hasInventoryIcon->setFrame(CGRectMake(cardWidth - 50, 0, 50, 50));
}

// ------------------------------------------------------------ controller

std::shared_ptr<LWControllerRouterConfig> QVChangeShopController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kQVChangeShopURL);
}

QVChangeShopController::~QVChangeShopController() {
    // Drops the pending call however the screen was left. The callback is released here without
    // being run, so going back without a choice sends no answer from this screen.
    QVChangeShopBridgeDB::sharedInstance()->clearData();
    QVLogger::logWithLevel(2, "Module/QVShop/QVShop/Classes/ChangeShop/QVChangeShopController", __LINE__, "QVShop",
                           "QVChangeShopController dealloc");
}

void QVChangeShopController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("选择门店");
    view()->setBackgroundColor(UIColor_colorWithHexString("F8F8F8", 1));
    // shared_from_this needs a shared_ptr that already owns the controller, so this setup belongs
    // here and not in a constructor.
    auto self = std::static_pointer_cast<QVChangeShopController>(shared_from_this());

    tableView_ = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Grouped);
    tableView_->setBackgroundColor(UIColor_colorWithHexString("F8F8F8", 1));
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    tableView_->registerClassForHeaderFooterViewReuseIdentifier<QVChangeShopHeaderView>("QVChangeShopHeaderView");

    shopSwitchView_ = std::make_shared<QVCitySwitchView>();
    // The view belongs to the controller, so a strong capture in its tap block would make a cycle
    // and the destructor, which clears the pending call, would not run.
    std::weak_ptr<QVChangeShopController> weak = self;
    addTapActionWithBlock(shopSwitchView_, [weak](UIGestureRecognizer&) {
        if (auto screen = weak.lock()) screen->showCities();
    });
    view()->addSubview(shopSwitchView_);

    bubbleView_ = std::make_shared<QVChangeShopBubbleView>("当前城市门店均已售罄，请换个城市试试");
    bubbleView_->setHidden(true);
    view()->addSubview(bubbleView_);

    auto config = std::make_shared<JQErrorViewConfig>();
    config->title = std::string("抱歉，您所在城市暂无可售门店~");
    config->iconName = std::string("changeshop_noshop_ic");
    noDataErrorView_ = JQErrorView::create(CGRectZero, config);
    noDataErrorView_->setHidden(true);
    // Added last, so it lies above the table whose frame it shares.
    view()->addSubview(noDataErrorView_);

    // Must come after all views exist: it sets their frames, and without a usable region it goes
    // straight on to handleData, which touches the table, the bubble and the error view.
    prepareShopData();
}

void QVChangeShopController::prepareShopData() {
    const auto bridge = QVChangeShopBridgeDB::sharedInstance();
    // No pending call is handled like a call without parameters. The copy also keeps the values
    // readable here if the shared call is replaced.
    const nlohmann::json data = bridge->data.value_or(nlohmann::json::object());
    const bool usable = viewModel.generateProvinceCityDistrict(data);
    // Without a region there is no city to switch, so the bar shrinks to DBL_MIN, a positive
    // height far too small to see, and the table moves up to the navigation bar by the same
    // formula.
    barHeight_ = usable ? 44 : DBL_MIN;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat top = JQNavigationBarHeight();
    shopSwitchView_->setFrame(CGRectMake(0, top, screen.size.width, barHeight_));
    const CGRect below = CGRectMake(0, top + barHeight_, screen.size.width, screen.size.height - top - barHeight_);
    tableView_->setFrame(below);
    noDataErrorView_->setFrame(below);
    // Starts one arrow height above the bar's lower edge, so the top of the bubble overlaps the
    // bar.
    bubbleView_->setFrame(CGRectMake(35, top + barHeight_ - bubbleView_->arrowViewHeight(), bubbleView_->viewWidth(),
                                     QVChangeShopBubbleView::viewHeight()));
    if (usable) {
        // For a direct city the province name alone is shown. Otherwise the names are joined: 浙江省
        // and 杭州市 read 浙江省杭州市.
        shopSwitchView_->updateWithModel(viewModel.isDirectCity() ? viewModel.curProvinceName
                                                                  : viewModel.curProvinceName + viewModel.selectedCityName);
        queryShopList();
        return;
    }
    // Gives a loggable text for any value: a missing key becomes (null), a string is taken without
    // quotes, and other types are written as JSON.
    auto raw = [&data](const char* key) {
        auto it = data.find(key);
        return it == data.end() ? std::string("(null)") : (it->is_string() ? it->get<std::string>() : it->dump());
    };
    // The strings returned by raw are temporaries that live until this whole statement ends, so
    // their c_str pointers stay valid during the formatting.
    qvshop::reportMessage(NSStringFormat("商详切换门店，前端未提供省市区。provinceName=%s，cityName=%s，districtName=%s",
                                         raw("provinceName").c_str(), raw("cityName").c_str(),
                                         raw("districtName").c_str()));
    // No request was made, so there is no nearby list, but the page's own store may already have
    // been found and is still shown.
    handleData();
}

void QVChangeShopController::queryShopList() {
    auto request = viewModel.makeRequest();
    jq_showLoading(view());
    // The request can outlast the screen; the weak reference lets the answer arrive without
    // keeping the controller alive.
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any& data) {
            auto self = std::static_pointer_cast<QVChangeShopController>(weakSelf.lock());
            if (!self) return;
            self->viewModel.model = QVDataObject<QVChangeShopListModel>(data);
            self->handleData();
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            auto self = std::static_pointer_cast<QVChangeShopController>(weakSelf.lock());
            if (self) {
                // A failed query also clears the previous result, so the stores of the city shown
                // before do not remain under the new city's name.
                self->viewModel.model = nullptr;
                self->handleData();
            }
            // Outside the check on self, so the error is reported even when the screen has already
            // closed.
            qvshop::reportErrorWithPath(error, kQVChangeShopListPath);
        });
}

void QVChangeShopController::handleData() {
    jq_hideLoading(view());
    // The items come first: the rows take their heights from them and the bubble takes its state
    // from their stock.
    viewModel.generateItemViewModels();
    generateCellDatas();
    bubbleView_->setHidden(viewModel.isHiddenBubbleView());
}

void QVChangeShopController::generateCellDatas() {
    std::vector<QVShopTableViewSectionData> sections;
    auto row = [](const QVChangeShopItemViewModelPtr& item) {
        auto data = std::make_shared<JQStaticTableViewCellData>();
        data->setCellClass(QVChangeShopCell::class_());
        data->setCellHeight(QVChangeShopCell::cellHeightWithModel(item));
        // The row data carries only class and height; itemAt finds the item by position, so rows
        // must be pushed in the order of itemViewModels.
        data->setModel(nullptr);
        return data;
    };
    // The page's store comes first when there is one. The nearby stores are therefore section 1 or
    // section 0, which is why other methods test the title and not the index.
    if (viewModel.selectedItemViewModel) {
        sections.push_back({kSelectedSection, {row(viewModel.selectedItemViewModel)}});
    }
    if (!viewModel.itemViewModels.empty()) {
        QVShopTableViewSectionData nearby{kNearbySection, {}};
        for (const auto& item : viewModel.itemViewModels) nearby.sectionCellDatas.push_back(row(item));
        sections.push_back(std::move(nearby));
    }
    // The error view covers the table here, so cellDatas and the table's rows are left as they
    // were. Earlier rows may thus outnumber the current items, which itemAt allows for.
    if (sections.empty()) {
        noDataErrorView_->setHidden(false);
        return;
    }
    noDataErrorView_->setHidden(true);
    cellDatas = std::move(sections);
    tableView_->reloadData();
}

// Returns a pointer into the view model's own storage, or nullptr when the position has no item.
// Rebuilding the lists invalidates it, so a caller that goes on to change them must copy the
// shared pointer first.
const QVChangeShopItemViewModelPtr* QVChangeShopController::itemAt(const NSIndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(cellDatas.size())) return nullptr;
    const auto& section = cellDatas[indexPath.section()];
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<long>(section.sectionCellDatas.size())) return nullptr;
    if (section.sectionTitle == kSelectedSection) return &viewModel.selectedItemViewModel;
    // The bound above covers the row data only; the item list is separate and can be shorter.
    if (indexPath.row() >= static_cast<long>(viewModel.itemViewModels.size())) return nullptr;
    return &viewModel.itemViewModels[indexPath.row()];
}

long QVChangeShopController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    if (section < 0 || section >= static_cast<long>(cellDatas.size())) return 0;
    return static_cast<long>(cellDatas[section].sectionCellDatas.size());
}

CGFloat QVChangeShopController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    if (indexPath.section() >= static_cast<long>(cellDatas.size())) return DBL_MIN;
    const auto& rows = cellDatas[indexPath.section()].sectionCellDatas;
    return indexPath.row() < static_cast<long>(rows.size()) ? rows[indexPath.row()]->cellHeight() : DBL_MIN;
}

CGFloat QVChangeShopController::tableViewHeightForHeaderInSection(UITableView* tableView, long section) {
    // A grouped table reads a height of 0 as a request for its default, so an empty section gets
    // DBL_MIN to make its header vanish.
    return tableViewNumberOfRowsInSection(tableView, section) > 0 ? 38 : DBL_MIN;
}

CGFloat QVChangeShopController::tableViewHeightForFooterInSection(UITableView*, long) { return DBL_MIN; }

std::shared_ptr<UIView> QVChangeShopController::tableViewViewForHeaderInSection(UITableView* tableView, long section) {
    auto header = std::dynamic_pointer_cast<QVChangeShopHeaderView>(
        tableView->dequeueReusableHeaderFooterViewWithIdentifier("QVChangeShopHeaderView"));
    if (!header) header = std::make_shared<QVChangeShopHeaderView>();
    header->setFrame(CGRectMake(0, 0, screenWidth(), 38));
    // Headers are reused, so the title is set on each pass, to an empty text if the section is out
    // of range.
    header->setTitle(section < static_cast<long>(cellDatas.size()) ? cellDatas[section].sectionTitle : "");
    return header;
}

std::shared_ptr<UITableViewCell> QVChangeShopController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        const NSIndexPath& indexPath) {
    const std::string identifier = "QVChangeShopCell";
    auto cell = std::dynamic_pointer_cast<QVChangeShopCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = std::make_shared<QVChangeShopCell>(UITableViewCellStyle::Default, identifier);
    const auto* item = itemAt(indexPath);
    // The table must be given a cell in any case, so a position without an item gets the cell
    // unfilled.
    if (!item || !*item) return cell;
    cell->setViewModel(*item);
    // Only nearby stores are recorded, not the page's own. The flag lives on the item, so
    // scrolling back does not count twice, while a new query makes new items that can be recorded
    // again.
    if (cellDatas[indexPath.section()].sectionTitle == kNearbySection && !(*item)->isShown) {
        (*item)->isShown = true;  // its show event: recorded once per item
        QVShopStatistics::recordEvent("show_changeshop_shop", {{"shopid", (*item)->model ? (*item)->model->shopId : ""}});
    }
    return cell;
}

void QVChangeShopController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto* item = itemAt(indexPath);
    if (!item || !*item) return;
    const auto selected = *item;  // the selection may change the lists
    // Read before onCellSelected for the same reason as the copy above: the index path may no
    // longer fit afterwards.
    const bool nearby = cellDatas[indexPath.section()].sectionTitle == kNearbySection;
    onCellSelected(selected);
    if (nearby)
        QVShopStatistics::recordEvent("click_changeshop_shop", {{"shopid", selected->model ? selected->model->shopId : ""}});
}

void QVChangeShopController::onCellSelected(const QVChangeShopItemViewModelPtr& item) {
    const auto bridge = QVChangeShopBridgeDB::sharedInstance();
    const std::string shopId = item && item->model ? item->model->shopId : "";
    // Both a waiting callback and a store id are needed to answer the page. If either is missing,
    // the failure is logged and reported, and the screen closes all the same.
    if (bridge->responseCallback && !shopId.empty()) {
        QVLog(3, "QVShop", "商详切换门店，客户端返回shopId=%s", shopId.c_str());
        // Runs before lw_back, since leaving can destroy the controller, whose destructor clears
        // this callback.
        bridge->responseCallback({{"qv_code", 200}, {"qv_msg", ""}, {"shopId", shopId}}, nullptr);
    } else {
        QVLog(3, "QVShop", "切换门店失败！");
        Bugly::reportError(NSError::errorWithDomain("切换门店失败！", 200));
    }
    lw_back(std::static_pointer_cast<UIViewController>(shared_from_this()));
}

void QVChangeShopController::showCities() {
    const std::string province = viewModel.curProvinceName;
    // A direct city passes no city name, only its province.
    const std::string city = QVShopIsDirectCity(province) ? "" : viewModel.selectedCityName;
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    QVShopRegionPicker::open(province, city, [weakSelf](const std::string&, const std::string& cityName, int64_t code) {
        auto self = std::static_pointer_cast<QVChangeShopController>(weakSelf.lock());
        // For a direct city the picker's choice is ignored: neither the bar nor the list changes.
        if (!self || self->viewModel.isDirectCity()) return;
        // Must precede the query, because makeRequest reads the selected city's code from the view
        // model. The page's own province and city stay as they were.
        self->viewModel.changeCityName(cityName, code);
        self->shopSwitchView_->updateWithModel(self->viewModel.curProvinceName + cityName);
        self->queryShopList();
    }, true);
}
