/*
 * Builds the settings rows once, shows each as a section of its own, and turns a tap into a route
 * or the logout question. The section number is the index into dataSource(), and the first
 * callback that asks for the list builds it. The route parameters reach the first row by two ways:
 * dataSource() reads the stored values when it runs after receiveRoute(), and receiveRoute()
 * updates the finished row when it runs later, so either order gives the same row.
 */
#include "QVSetting/Classes/Setting/QVSettingController.h"

#include "QVSetting/Classes/Common/QVSettingGroupedTable.h"
#include <cfloat>

#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "JQUI/Popup/JQAlertView.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

OBJC_REGISTER(QVSettingController);
LW_EXPORT_ROUTE(QVSettingController);
JQ_EXPORT_URL_PATH(QVSettingController);

namespace {

using C = JQStyleConfiguration;

// Sets only kind, title and target. Right-hand text, its colour and centring keep the model's
// defaults unless dataSource() changes them afterwards.
std::shared_ptr<QVSettingItemModel> row(uint64_t type, std::string title, std::optional<std::string> jumpUrl) {
    auto model = std::make_shared<QVSettingItemModel>();
    model->type = type;
    model->title = std::move(title);
    model->jumpUrl = std::move(jumpUrl);
    return model;
}

// A route value kept as it came when it is a text; nothing otherwise.
std::optional<std::string> textParam(const nlohmann::json& params, const char* key) {
    auto it = params.find(key);
    if (it == params.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

void makeTitleConstraints(const std::shared_ptr<UILabel>& title, const std::shared_ptr<UIView>& content,
                          const std::shared_ptr<UIView>& rightTitle, bool middle) {
    // Remakes instead of adding, because a reused cell may pass from a left-aligned row to the
    // centred one, and the two sets of constraints contradict each other.
    KVLayout::remake(title, [&](KVConstraintMaker& m) {
        if (middle) {
            m.center.equalTo(content);
        } else {
            m.centerY.equalTo(content);
            m.left.equalTo(content).offset(20);
            // Only an upper limit: a short title keeps its own width, a long one stops 5 points
            // before the right-hand text.
            m.right.lessThanOrEqualTo(KVLayout::left(rightTitle)).offset(-5);
        }
        m.height.equalTo(24);
    });
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVSettingController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVSettingController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast gives nullptr when params holds another type, where the
    // reference form would throw.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    // Both values are overwritten together, so an object that lacks a key clears what an earlier
    // delivery set. The early returns above leave the old values alone.
    rightTitleForUserInfo_ = textParam(*params, "rightTitleForUserInfo");
    jumpUrlForUserInfo_ = textParam(*params, "jumpUrlForUserInfo");
    // The router hands the parameters over once the view has loaded, when
    // the rows may already be built: the personal-information row takes them
    // then.
    if (dataSource_ && !dataSource_->empty()) {
        // Relies on dataSource() putting the personal-information row first. The list holds shared
        // pointers, so this changes the very model the cells read, and the reload shows it.
        const auto& userInfo = dataSource_->front();
        userInfo->rightTitle = rightTitleForUserInfo_;
        userInfo->jumpUrl = jumpUrlForUserInfo_;
        if (tableView_) tableView_->reloadData();
    }
}

void QVSettingController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("设置");
    view()->setBackgroundColor(JQStylePaletteColor(&C::background2));
    // This first call of tableView() is what creates the table.
    tableView()->setUserInteractionEnabled(true);
}

const std::vector<std::shared_ptr<QVSettingItemModel>>& QVSettingController::dataSource() {
    if (dataSource_) return *dataSource_;
    // Read once and joined in front of the paths below. A host beginning with "http" makes
    // processedJumpUrl() send those rows to the web page route.
    const std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    auto userInfo = row(1, "个人信息", jumpUrlForUserInfo_);
    userInfo->rightTitle = rightTitleForUserInfo_;
    // Set even while there is no right-hand text, so receiveRoute() has only the text and the
    // target to fill in later.
    userInfo->rightTitleColorText = "CF2D26";
    // Kind 9 is what the cell and tap code test to recognise logout; middle only centres the
    // title. A new row must not reuse that number.
    auto logoutRow = row(9, "退出登录", std::nullopt);
    logoutRow->middle = true;
    dataSource_ = std::vector<std::shared_ptr<QVSettingItemModel>>{
        userInfo,
        row(2, "地址管理", "zuderezado://addressmanagement"),
        row(3, "我的偏好", h5 + "/qv/ucenter/preference"),
        row(4, "账号管理", "zuderezado://accountmanage"),
        row(5, "隐私中心", "zuderezado://protocol"),
        row(6, "平台规则", h5 + "/qv/platformrule/list"),
        row(7, "意见反馈", "zuderezado://feedback"),
        row(8, "关于APP", "zuderezado://about"),
        logoutRow,
    };
    return *dataSource_;
}

const std::shared_ptr<JQTableView>& QVSettingController::tableView() {
    if (tableView_) return tableView_;
    auto self = self_as<QVSettingController>();
    tableView_ = QVSettingGroupedTable(view(), self, self);
    tableView_->setRowHeight(60);
    tableView_->registerClassForCellReuseIdentifier<JQTableViewCell>("JQTableViewCell");
    return tableView_;
}

// One section per row, so the 12-point section headers form the gaps between rows.
long QVSettingController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(dataSource().size()); }

// A grouped UITableView takes a height of 0 as a request for its default footer, so the smallest
// positive normal double is returned to make the footer vanish.
CGFloat QVSettingController::tableViewHeightForFooterInSection(UITableView*, long) { return DBL_MIN; }

std::shared_ptr<UIView> QVSettingController::tableViewViewForHeaderInSection(UITableView* tableView, long) {
    return QVSettingSectionHeader(tableView);
}

std::shared_ptr<UITableViewCell> QVSettingController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifierForIndexPath("JQTableViewCell", indexPath);
    const auto& content = cell->contentView();
    content->setBackgroundColor(JQStylePaletteColor(&C::white));

    // A reused cell already carries its sub-views, so they are looked up by tag and created only
    // when missing. The arrow comes first because the right-hand label is anchored to its left
    // edge.
    auto arrow = QVSettingRowArrow(content, kArrowTag);
    auto rightTitle = std::dynamic_pointer_cast<UILabel>(content->viewWithTag(kRightTitleTag));
    if (!rightTitle) {
        rightTitle = std::make_shared<UILabel>();
        rightTitle->setTag(kRightTitleTag);
        rightTitle->setTextAlignment(NSTextAlignmentRight);
        rightTitle->setFont(UIFont::systemFontOfSize(10));
        content->addSubview(rightTitle);
        KVLayout::make(rightTitle, [&](KVConstraintMaker& m) {
            m.centerY.equalTo(content);
            m.right.equalTo(KVLayout::left(arrow)).offset(-5);
            m.height.equalTo(24);
        });
    }
    auto title = std::dynamic_pointer_cast<UILabel>(content->viewWithTag(kTitleTag));
    if (!title) {
        title = std::make_shared<UILabel>();
        title->setTag(kTitleTag);
        title->setTextAlignment(NSTextAlignmentLeft);
        title->setTextColor(UIColor_colorWithString("333333"));
        title->setFont(UIFont::systemFontOfSizeWeight(16, UIFontWeightSemibold));
        content->addSubview(title);
    }

    const auto& items = dataSource();
    // The sign is checked before the cast to size_t, which would turn -1 into a huge index.
    // Outside the list the cell goes back before any text is set.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(items.size())) return cell;
    const auto& model = items[static_cast<size_t>(indexPath.section())];
    // An unreadable colour text leaves the label's colour as it is.
    if (auto colour = UIColor_colorWithString(model->rightTitleColorText)) rightTitle->setTextColor(*colour);
    // An unset text is written as empty, which clears what a reused cell showed for another row.
    rightTitle->setText(model->rightTitle.value_or(""));
    // The logout row shrinks its arrow to 0 instead of removing it, since the right-hand label is
    // anchored to it. Other rows set 12 again, in case the cell served logout before.
    const CGFloat side = model->type == 9 ? 0 : 12;
    KVLayout::update(arrow, [&](KVConstraintMaker& m) { m.size.equalTo(CGSizeMake(side, side)); });
    makeTitleConstraints(title, content, rightTitle, model->isMiddle());
    title->setText(model->title.value_or(""));
    return cell;
}

void QVSettingController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    const auto& items = dataSource();
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<long>(items.size())) return;
    const auto& model = items[static_cast<size_t>(indexPath.section())];
    // Tested before the link: the logout row has no jumpUrl and would otherwise do nothing.
    if (model->type == 9) {
        logout();
        return;
    }
    // A row without a target (the personal-information row opened without
    // the mine tab's parameters) opens nothing.
    if (auto url = model->processedJumpUrl()) JQRouter::instance()->pushViewControllerByUrl(*url);
}

// Only the "退出" button logs out; the block behind "取消" is empty.
void QVSettingController::logout() {
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        "确定退出登录吗？", "取消", [](JQAlertView&) {}, "退出", [](JQAlertView&) { QVUserManager::logout(); });
    alert->show();
}
