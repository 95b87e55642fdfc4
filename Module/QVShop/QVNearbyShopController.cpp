/*
 * Shows stores as cards under a bar where a province and city can be chosen. Data arrives by two
 * ways: a successful fix runs onLocationSuccess, prepareShopData and onShopsDataReady, while a
 * choice in the bar runs didSelectProvinceCity and then onShopsDataReady. Both refill viewModel;
 * refreshPage then copies its items into rows_, the list the table methods read. The copy
 * therefore has to come before the table reloads. isLocationSuccess keeps the latest outcome of
 * locating and goes along with a manual choice.
 */
#include "QVShop/QVNearbyShopController.h"

#include <algorithm>
#include <cfloat>

#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVShop/QVShopRegionPicker.h"
#include "QVShop/QVShopRequestUtil.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVNearbyShopCell);
OBJC_REGISTER(QVNearbyShopController);
LW_EXPORT_ROUTE(QVNearbyShopController);

namespace {

std::shared_ptr<UILabel> nearbyLabel(const char* code) {
    auto label = std::make_shared<UILabel>();
    // A null code leaves the label unstyled, for callers that set its font and colours themselves.
    if (code) setStyleCode(label, code);
    return label;
}

// The address label: its text starts at the top of its two-line space, so
// a one-line address sits right under the title instead of halfway down.
class QVNearbyShopAddressLabel : public UILabel {
public:
    CGRect textRectForBounds(CGRect bounds, size_t numberOfLines) const override {
        CGRect rect = UILabel::textRectForBounds(bounds, numberOfLines);
        rect.origin.y = bounds.origin.y;
        return rect;
    }
    void drawTextInRect(CGRect rect) override {
        // UILabel centres its text vertically in the rect it is given, so the rect is cut to the
        // height the text really uses and no spare space is left to centre in. A 12-high line in
        // the 31-high space would otherwise start at 9.5. The minimum keeps longer text from
        // growing past the rect.
        const CGFloat used = UILabel::textRectForBounds(rect, numberOfLines()).size.height;
        UILabel::drawTextInRect(
            CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, std::min(used, rect.size.height)));
    }
};

// The left block, top to bottom: title 24, 2.5, address 31, 5, tag 15, 10,
// time 18.
constexpr CGFloat kLeftBlockHeight = 24 + 2.5 + 31 + 5 + 15 + 10 + 18;

}  // namespace

// ------------------------------------------------------------ cell

QVNearbyShopCell::QVNearbyShopCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

// The first call builds the subviews; later calls on a reused cell only replace the contents. Each
// text and hidden flag is set every time, with blanks for a null item, so nothing of the previous
// store stays on a reused cell.
void QVNearbyShopCell::setViewModel(const QVNearbyShopItemViewModelPtr& item) {
    if (!bgView) {
        bgView = std::make_shared<UIView>();
        bgView->setBackgroundColor(UIColor::whiteColor());
        bgView->layer()->setCornerRadius(12);
        bgView->setClipsToBounds(true);
        leftInfoBgView = std::make_shared<UIView>();
        rightInfoBgView = std::make_shared<UIView>();
        verticalLineView = std::make_shared<UIView>();
        verticalLineView->setBackgroundColor(UIColor_colorWithHexString("D9D9D9", 1));
        shopTitleLabel = nearbyLabel("16_black_bold");
        addressLabel = std::make_shared<QVNearbyShopAddressLabel>();
        addressLabel->setFont(UIFont::systemFontOfSize(10));
        // Zero means no limit on the number of lines; the 31-high frame set in layoutSubviews is
        // what bounds the address.
        addressLabel->setNumberOfLines(0);
        addressLabel->setTextColor(JQStyleSpec::colorWithColorCode("gray2").value_or(UIColor::grayColor()));
        tagLabel = nearbyLabel(nullptr);
        tagLabel->setFont(UIFont::systemFontOfSize(10));
        tagLabel->setTextColor(UIColor::whiteColor());
        tagLabel->setBackgroundColor(UIColor_colorWithHexString("C5A866", 1));
        // Half the tag's height of 15, which gives it fully round ends.
        tagLabel->layer()->setCornerRadius(7.5);
        tagLabel->setClipsToBounds(true);
        tagLabel->setTextAlignment(NSTextAlignmentCenter);
        timeLabel = nearbyLabel("10_gray2_regular");
        enterShopLabel = nearbyLabel(nullptr);
        enterShopLabel->setFont(UIFont::systemFontOfSize(16));
        enterShopLabel->setTextColor(UIColor_colorWithHexString("C5A866", 1));
        enterShopLabel->setTextAlignment(NSTextAlignmentCenter);
        distanceLabel = nearbyLabel("10_gray2_regular");
        distanceLabel->setTextAlignment(NSTextAlignmentCenter);
        nearestTagImageView = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("shop_nearest_ic"));
        contentView()->addSubview(bgView);
        // The line is a child of the content view and not of the card, so layoutSubviews has to
        // add the card's offset to its frame.
        contentView()->addSubview(verticalLineView);
        bgView->addSubview(leftInfoBgView);
        bgView->addSubview(rightInfoBgView);
        // Added after the two info blocks so that it is drawn above them; the card's clipping also
        // rounds its corner.
        bgView->addSubview(nearestTagImageView);
        for (const auto& l : {shopTitleLabel, addressLabel, tagLabel, timeLabel}) leftInfoBgView->addSubview(l);
        rightInfoBgView->addSubview(enterShopLabel);
        rightInfoBgView->addSubview(distanceLabel);
    }
    viewModel_ = item;
    const auto shop = item ? item->model : nullptr;
    shopTitleLabel->setText(shop ? shop->name : "");
    addressLabel->setText(shop ? shop->fullAddress : "");
    tagLabel->setText(item ? item->tagText() : "");
    timeLabel->setText(item ? item->timeText() : "");
    enterShopLabel->setText(item ? item->enterShopText() : "");
    distanceLabel->setText(item ? item->distanceText() : "");
    // A distance means something only when the member's position is known; the nearest tag below
    // depends on it too.
    distanceLabel->setHidden(!(item && item->isLocationSuccess()));
    nearestTagImageView->setHidden(!(item && item->isLocationSuccess() && item->isNearest()));
    setNeedsLayout();
}

void QVNearbyShopCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    // A layout pass can come before the first setViewModel, when no subview exists yet.
    if (!bgView) return;
    const CGRect content = contentView()->bounds();
    // The card is pinned to the bottom of the cell. In a row of 137 it starts at y 12, and that
    // strip is the gap between cards.
    bgView->setFrame(CGRectMake(15, content.size.height - 125, content.size.width - 30, 125));
    const CGFloat card = bgView->bounds().size.width;
    // Sits 19 from the card's right edge and is centred vertically. On a screen 375 wide the card
    // is 345, so the block starts at 345 - 19 - 66 = 260.
    rightInfoBgView->setFrame(CGRectMake(card - 19 - 66, (125 - 42) / 2, 66, 42));
    // In content view coordinates, hence the extra 15 and the card's y. For a card of 345 in a row
    // of 137, x is 255.5 and y is 12 + 17.5 = 29.5.
    verticalLineView->setFrame(CGRectMake(15 + card - 19 - 66 - 19 - 0.5, bgView->frame().origin.y + (125 - 90) / 2, 0.5, 90));
    // What remains after the left margin of 15 and, on the right, the block with its margins, the
    // line and a gap of 20: 345 - 15 - 124.5 = 205.5.
    const CGFloat leftWidth = card - 15 - (19 + 66 + 19 + 0.5 + 20);
    // The block is 105.5 high, so it starts at 9.75. The y values of the labels below are running
    // sums of the same parts (26.5, 62.5, 87.5), so a changed part must be changed in
    // kLeftBlockHeight as well.
    leftInfoBgView->setFrame(CGRectMake(15, (125 - kLeftBlockHeight) / 2, leftWidth, kLeftBlockHeight));
    shopTitleLabel->setFrame(CGRectMake(0, 0, leftWidth, 24));
    addressLabel->setFrame(CGRectMake(0, 26.5, leftWidth, 31));
    tagLabel->sizeToFit();
    // The measured width plus 16 leaves 8 on each side of the centred text. sizeToFit must come
    // first, or 16 would be added to the old width on each pass.
    tagLabel->setFrame(CGRectMake(0, 62.5, tagLabel->frame().size.width + 16, 15));
    timeLabel->setFrame(CGRectMake(0, 87.5, leftWidth, 18));
    enterShopLabel->setFrame(CGRectMake(0, 0, 66, 24));
    distanceLabel->setFrame(CGRectMake(0, 27, 66, 15));
    nearestTagImageView->setFrame(CGRectMake(card - 50, 0, 50, 50));
}

// ------------------------------------------------------------ controller

std::shared_ptr<LWControllerRouterConfig> QVNearbyShopController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kQVNearbyShopsURL);
}

QVNearbyShopController::~QVNearbyShopController() {
    QVLogger::logWithLevel(2, "Module/QVShop/QVShop/Classes/NearbyShop/QVNearbyShopController", __LINE__, "QVShop",
                           "QVNearbyShopController dealloc");
}

void QVNearbyShopController::viewDidLoad() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat nav = JQNavigationBarHeight();
    const CGFloat barHeight = QVShopAddressView::addressViewHeight();
    tableView_ = std::make_shared<JQTableView>(CGRectMake(0, nav + barHeight, screen.size.width,
                                                          screen.size.height - nav - barHeight),
                                               UITableViewStyle::Plain);
    // Stays hidden until onShopsDataReady finds stores to show.
    tableView_->setHidden(true);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // With the 12 above each card, the top inset puts the first card 17.5 below the bar.
    tableView_->setContentInset(UIEdgeInsetsMake(5.5, 0, JQSafeAreaBottomHeight(), 0));
    // shared_from_this works only while a shared_ptr owns the controller, so this cannot move into
    // a constructor.
    auto self = std::static_pointer_cast<QVNearbyShopController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    addressView_ = std::make_shared<QVShopAddressView>(CGRectMake(0, nav, screen.size.width, barHeight));
    addressView_->setAddressStr(std::string("选择省市"));
    addressView_->setDelegate(self);
    // The bar keeps the opener, so capturing a shared pointer to the bar would make it own itself
    // and never be freed. The picker's callback locks the pointer again and drops the choice if
    // the bar is gone.
    std::weak_ptr<QVShopAddressView> bar = addressView_;
    addressView_->setPickerOpener([bar](const std::string& province, const std::string& city) {
        QVShopRegionPicker::open(province, city, [bar](const std::string& p, const std::string& c, int64_t) {
            if (auto b = bar.lock()) b->addressPickerDidSelectProvinceCity(p, c);
        });
    });

    // The table and the bar are created before this call because prepareShopData and
    // onShopsDataReady use them without a null check; a location result reported from here on
    // finds them ready.
    QVShopController::viewDidLoad();
    view()->addSubview(tableView_);
    view()->addSubview(addressView_);
    addressView_->setBackgroundColor(UIColor::clearColor());
    setTitle("附近门店");
    jq_applyClearBgBlackTitleStyle(*this);
    view()->setBackgroundColor(theGradientBackgroundColor());
}

// "FFF4DE" at the top to "FCE3CC" at the bottom, over the view's bounds.
UIColor QVNearbyShopController::theGradientBackgroundColor() {
    JQGradientColorConfig config;
    config.startColor = UIColor_colorWithHexAlphaColor("FFF4DE");
    config.endColor = UIColor_colorWithHexAlphaColor("FCE3CC");
    config.startPoint = CGPointMake(0, 0);
    config.endPoint = CGPointMake(0, 1);
    // Falls back to the plain top colour when no pattern colour can be made.
    return JQStyleSpec::gradientPatternColor(view()->bounds(), config).value_or(UIColor_colorWithHexAlphaColor("FFF4DE"));
}

void QVNearbyShopController::onLBSAuthorizationDenied() {
    QVShopController::onLBSAuthorizationDenied();
    // A province and city chosen by hand after this are passed to viewModel as chosen without a
    // position.
    isLocationSuccess = false;
    if (addressView_) addressView_->setAddressStr(std::string("选择省市"));
}

void QVNearbyShopController::onLBSUnavailable() {
    QVShopController::onLBSUnavailable();
    isLocationSuccess = false;
    if (addressView_) addressView_->setAddressStr(std::string("选择省市"));
}

void QVNearbyShopController::onLocationSuccess() {
    QVShopController::onLocationSuccess();
    isLocationSuccess = true;
    // Fills viewModel first, since onShopsDataReady only displays what is already there.
    prepareShopData();
    onShopsDataReady();
}

void QVNearbyShopController::prepareShopData() {
    // An unknown province is passed as an empty name.
    viewModel.generateItemViewModelsWithProvinceName(currentLocation().provinceName.value_or(""));
    // Read back after the generation, so the bar names the region viewModel settled on.
    addressView_->setAddressProvinceCity(viewModel.provinceName, viewModel.cityName);
}

void QVNearbyShopController::onShopsDataReady() {
    QVShopController::onShopsDataReady();
    // haveData looks at viewModel and not at rows_, so the answer is already right before
    // refreshPage copies the items.
    tableView_->setHidden(!haveData());
    refreshPage();
    // Comes last, because the table asks for counts and cells from rows_, which refreshPage has
    // just replaced.
    tableView_->reloadData();
}

void QVNearbyShopController::refreshPage() {
    QVShopController::refreshPage();
    // A separate copy keeps the table's row count steady if viewModel is refilled before the next
    // reload.
    rows_ = viewModel.itemViewModels;
}

// Refills viewModel for the chosen place. A later successful fix runs prepareShopData and so
// replaces this choice.
void QVNearbyShopController::didSelectProvinceCity(const std::string& provinceName, const std::string& cityName) {
    viewModel.generateItemViewModelsWithProvinceNameCityNameIsLocationSuccess(provinceName, cityName, isLocationSuccess);
    onShopsDataReady();
}

std::shared_ptr<JQErrorViewConfig> QVNearbyShopController::lbsDeniedErrorViewConfig() {
    auto config = std::make_shared<JQErrorViewConfig>();
    config->title = std::string("定位服务尚未开启");
    config->subTitle = std::string("开启定位服务或手动选择省市查看门店");
    config->btnTitle = std::string("去开启");
    // Clear, so that the gradient of the controller's view shows through.
    config->backgroundColor = UIColor::clearColor();
    return config;
}

// Sets no button title, unlike the denied case: the text asks the member to check the network or
// choose a region.
std::shared_ptr<JQErrorViewConfig> QVNearbyShopController::lbsLocatedErrorViewConfig() {
    auto config = std::make_shared<JQErrorViewConfig>();
    config->title = std::string("获取位置失败");
    config->subTitle = std::string("请检查WiFi或移动数据网络是否正常\n或请选择省市查看门店信息");
    config->backgroundColor = UIColor::clearColor();
    return config;
}

std::shared_ptr<JQErrorViewConfig> QVNearbyShopController::noDataErrorViewConfig() {
    auto config = std::make_shared<JQErrorViewConfig>();
    config->title = std::string("抱歉，您所在省市暂无可售门店~");
    config->iconName = std::string("nearby_shop_placeholder_ic");
    config->backgroundColor = UIColor::clearColor();
    return config;
}

std::shared_ptr<UITableViewCell> QVNearbyShopController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        const NSIndexPath& indexPath) {
    const std::string identifier = "QVNearbyShopCell";
    auto cell = std::dynamic_pointer_cast<QVNearbyShopCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    // The cast also gives null when nothing can be reused, and a new cell is made then.
    if (!cell) cell = std::make_shared<QVNearbyShopCell>(UITableViewCellStyle::Default, identifier);
    if (indexPath.row() >= 0 && indexPath.row() < static_cast<long>(rows_.size())) cell->setViewModel(rows_[indexPath.row()]);
    return cell;
}

CGFloat QVNearbyShopController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    // The smallest positive normal double: a row outside rows_ takes practically no space without
    // its height being exactly 0.
    return indexPath.row() >= 0 && indexPath.row() < static_cast<long>(rows_.size()) ? QVNearbyShopCell::cellHeight()
                                                                                      : DBL_MIN;
}

void QVNearbyShopController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    // Done before the range check, so the row does not stay selected even when the tap leads
    // nowhere.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section() != 0 || indexPath.row() < 0 || indexPath.row() >= static_cast<long>(rows_.size())) return;
    onCellSelected(rows_[indexPath.row()]);
}

void QVNearbyShopController::onCellSelected(const QVNearbyShopItemViewModelPtr& item) {
    if (!item || !item->model) return;
    // The page's address is built first and then handed over as the url parameter of the webview
    // route, so the page opens inside the app.
    const std::string url = QVNetConfig::sharedInstance()->getH5Host() + "/qv/shopDetail?id=" +
                            QVShopRequestUtil::pathSegment(item->model->shopId) + "&appConfig=1_1_2";
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url}});
}
