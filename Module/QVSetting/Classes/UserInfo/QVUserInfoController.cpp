/*
 * Shows the member's details in three sections and lets the member pick another preset avatar. A
 * tap on the avatar cell's tip starts a chain: queryAvatar() loads the presets, the sheet reports
 * the choice, requestToChangeAvatarWithAvatarId() sends it, and fetchUserInfo() renews the stored
 * user and then the page. The sections are built once, and afterwards only the avatar's address is
 * changed in them. The callbacks hold the page weakly, so an answer that arrives after the page
 * has gone does not touch it.
 */
#include "QVSetting/Classes/UserInfo/QVUserInfoController.h"

#include "QVSetting/Classes/Common/QVSettingGroupedTable.h"
#include <cfloat>

#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVLog/QVLogger.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarView.h"
#include "QVSetting/Classes/UserInfo/QVMineAvatarRequests.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoCells.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVMineQueryAvatarRequest);
OBJC_REGISTER(QVMineUpdateAvatarRequest);
OBJC_REGISTER(QVUserInfoController);
LW_EXPORT_ROUTE(QVUserInfoController);
JQ_EXPORT_URL_PATH(QVUserInfoController);

namespace {

using C = JQStyleConfiguration;

// The last flag asks for the thin line under the row; dataSource() passes false for the last row
// of a section.
std::shared_ptr<QVUserInfoCommonItemModel> common(std::string title, std::optional<std::string> subtitle, bool line) {
    auto model = std::make_shared<QVUserInfoCommonItemModel>();
    model->title = std::move(title);
    model->subtitle = std::move(subtitle);
    model->haveSeperatedLineView = line;
    return model;
}

// The boolean value of a number: true and any number but 0.
bool isTrueNumber(const nlohmann::json* data) {
    // No data, JSON null, texts, arrays and objects all count as false. So 1 and true pass, while
    // 0 and the text "1" do not.
    if (!data) return false;
    if (data->is_boolean()) return data->get<bool>();
    return data->is_number() && data->get<double>() != 0;
}

}  // namespace

QVUserInfoController::~QVUserInfoController() {
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVSetting", "QVUserInfoController dealloc");
}

std::shared_ptr<LWControllerRouterConfig> QVUserInfoController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVUserInfoController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("个人信息");
    view()->setBackgroundColor(JQStylePaletteColor(&C::background2));
    // This first call of tableView() is what creates the table.
    tableView()->setUserInteractionEnabled(true);
}

const std::vector<QVUserInfoController::Section>& QVUserInfoController::dataSource() {
    if (dataSource_) return *dataSource_;
    // The user is read when the list is first asked for. Name, document and phone number stay as
    // they were at that moment, even after fetchUserInfo().
    auto user = QVUserManager::currentUser();
    auto avatar = std::make_shared<QVUserInfoAvatarItemModel>();
    avatar->avatarUrl = user->avatarUrl();
    // The avatar has to stay the first item of the first section, the one place
    // userInfoAvatarItemModel() looks. An idType of 0 reads "居民身份证", any other value "其他证件".
    dataSource_ = std::vector<Section>{
        {avatar},
        {common("姓名", user->userName(), true), common("证件类型", user->idType() == 0 ? "居民身份证" : "其他证件", true),
         common("证件号码", user->idCodeMasking(), false)},
        {common("手机号码", user->mobile(), false)},
    };
    return *dataSource_;
}

// Returns the model the table itself uses, not a copy: a change to it shows at the next reload.
// Calling it builds the sections if they do not exist yet.
std::shared_ptr<QVUserInfoAvatarItemModel> QVUserInfoController::userInfoAvatarItemModel() {
    const auto& sections = dataSource();
    if (sections.empty() || sections.front().empty()) return nullptr;
    return std::dynamic_pointer_cast<QVUserInfoAvatarItemModel>(sections.front().front());
}

const std::shared_ptr<JQTableView>& QVUserInfoController::tableView() {
    if (tableView_) return tableView_;
    auto self = self_as<QVUserInfoController>();
    tableView_ = QVSettingGroupedTable(view(), self, self);
    // Rows take the height of their cells' constraints.
    tableView_->setRowHeight(UITableViewAutomaticDimension);
    // Only a first guess for rows not measured yet; the constraints decide the final height.
    tableView_->setEstimatedRowHeight(44);
    tableView_->registerClassForCellReuseIdentifier<QVUserInfoAvatarCell>("QVUserInfoAvatarCell");
    tableView_->registerClassForCellReuseIdentifier<QVUserInfoCommonCell>("QVUserInfoCommonCell");
    // The plain cell is the fallback for an index path that has no item.
    tableView_->registerClassForCellReuseIdentifier<UITableViewCell>("UITableViewCell");
    return tableView_;
}

long QVUserInfoController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(dataSource().size()); }

// With the sections above this gives 1, 3 and 1 rows; a section outside the list has none.
long QVUserInfoController::tableViewNumberOfRowsInSection(UITableView*, long section) {
    const auto& sections = dataSource();
    if (section < 0 || section >= static_cast<long>(sections.size())) return 0;
    return static_cast<long>(sections[static_cast<size_t>(section)].size());
}

// As good as no footer: in a grouped table 0 would bring the default height back.
CGFloat QVUserInfoController::tableViewHeightForFooterInSection(UITableView*, long) { return DBL_MIN; }

std::shared_ptr<UIView> QVUserInfoController::tableViewViewForHeaderInSection(UITableView* tableView, long) {
    return QVSettingSectionHeader(tableView);
}

std::shared_ptr<UITableViewCell> QVUserInfoController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath) {
    // Stays null when section or row is out of range. Both casts below then fail and the plain
    // cell is returned.
    std::shared_ptr<QVUserInfoItemModel> model;
    const auto& sections = dataSource();
    if (indexPath.section() >= 0 && indexPath.section() < static_cast<long>(sections.size())) {
        const auto& rows = sections[static_cast<size_t>(indexPath.section())];
        if (indexPath.row() >= 0 && indexPath.row() < static_cast<long>(rows.size()))
            model = rows[static_cast<size_t>(indexPath.row())];
    }
    // The item's class picks the cell, not its position, so common rows can be added or moved
    // without a change here.
    if (auto avatar = std::dynamic_pointer_cast<QVUserInfoAvatarItemModel>(model)) {
        // The cast depends on tableView() registering this class under the same identifier; the
        // two must change together.
        auto cell = std::dynamic_pointer_cast<QVUserInfoAvatarCell>(
            tableView->dequeueReusableCellWithIdentifierForIndexPath("QVUserInfoAvatarCell", indexPath));
        cell->setModel(avatar);
        // Weak, because the page owns the table, the table its cells, and the cell this callback:
        // a strong pointer would close the circle and keep the page alive.
        std::weak_ptr<QVUserInfoController> weakSelf = self_as<QVUserInfoController>();
        cell->setTapAvatarCallBack([weakSelf] {
            if (auto self = weakSelf.lock()) self->queryAvatar();
        });
        return cell;
    }
    if (auto item = std::dynamic_pointer_cast<QVUserInfoCommonItemModel>(model)) {
        auto cell = std::dynamic_pointer_cast<QVUserInfoCommonCell>(
            tableView->dequeueReusableCellWithIdentifierForIndexPath("QVUserInfoCommonCell", indexPath));
        cell->setModel(item);
        return cell;
    }
    return tableView->dequeueReusableCellWithIdentifierForIndexPath("UITableViewCell", indexPath);
}

// Selecting a row has no other effect; the avatar is changed through the tip in its cell.
void QVUserInfoController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
}

// The shared ending of the failing steps: takes away the loading indicator the step started, then
// shows the reason.
void QVUserInfoController::endWithToast(const std::string& text) {
    jq_hideLoading(view());
    showToastWithText(view(), text);
}

void QVUserInfoController::queryAvatar() {
    // Stays up until one of the two callbacks below hides it.
    jq_showLoading(view());
    auto request = std::make_shared<QVMineQueryAvatarRequest>();
    std::weak_ptr<QVUserInfoController> weakSelf = self_as<QVUserInfoController>();
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any& data) {
            auto self = weakSelf.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            const nlohmann::json* raw = QVRawData(data);
            // An answer that is not an array ends here without a sheet. An empty array passes and
            // opens the sheet with an empty list.
            if (!raw || !raw->is_array()) {
                showToastWithText(self->view(), kTryLater);
                return;
            }
            auto current = self->userInfoAvatarItemModel();
            std::vector<std::shared_ptr<QVSelectAvatarModel>> list;
            for (const auto& element : *raw) {
                auto model = QVSelectAvatarModel::modelWithJSON(element);
                // An element that cannot be read is left out; the rest of the list is still
                // offered.
                if (!model) continue;
                // The avatar in use is recognised by its address, compared as exact text. If the
                // member has no address or none matches, no preset is marked here.
                if (current && current->avatarUrl && model->avatarUrl == *current->avatarUrl) model->selected = true;
                list.push_back(model);
            }
            self->popupSelectAvatarViewFromBottomWithDataSource(list);
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->endWithToast(kRequestFailed);
        });
}

void QVUserInfoController::popupSelectAvatarViewFromBottomWithDataSource(
    const std::vector<std::shared_ptr<QVSelectAvatarModel>>& list) {
    auto sheet = QVSelectAvatarView::showOnSuperView(view(), list);
    std::weak_ptr<QVUserInfoController> weakSelf = self_as<QVUserInfoController>();
    // The sheet stores the callback, so a strong pointer to the sheet inside it would keep the
    // sheet alive for good.
    std::weak_ptr<QVSelectAvatarView> weakSheet = sheet;
    sheet->setSelectCallBack([weakSelf, weakSheet](const std::shared_ptr<QVSelectAvatarModel>& model) {
        // The change is requested first and the sheet dismissed after. The dismissal does not
        // depend on the page or on a model being passed.
        if (auto self = weakSelf.lock(); self && model) self->requestToChangeAvatarWithAvatarId(model->id);
        if (auto sheet = weakSheet.lock()) sheet->dismiss();
    });
    sheet->show();
}

void QVUserInfoController::requestToChangeAvatarWithAvatarId(int64_t avatarId) {
    auto request = std::make_shared<QVMineUpdateAvatarRequest>();
    request->avatarId = avatarId;
    // On success the indicator is left on and carried over into fetchUserInfo(), so the member
    // sees one wait for both requests.
    jq_showLoading(view());
    std::weak_ptr<QVUserInfoController> weakSelf = self_as<QVUserInfoController>();
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any& data) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The answer only says whether the avatar was changed, not its new address, so the
            // user has to be fetched again. Anything but true or a non-zero number is reported as
            // a failure.
            if (isTrueNumber(QVRawData(data))) {
                self->fetchUserInfo();
                return;
            }
            self->endWithToast(kTryLater);
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->endWithToast(kRequestFailed);
        });
}

void QVUserInfoController::fetchUserInfo() {
    std::weak_ptr<QVUserInfoController> weakSelf = self_as<QVUserInfoController>();
    QVUserManager::fetchUserInfo(
        [weakSelf](const std::shared_ptr<QVUserInfoModel>&) {
            if (auto self = weakSelf.lock()) {
                jq_hideLoading(self->view());
                // The cached item must get the new address before the reload, since the cell reads
                // it from there; reloading alone would show the old picture.
                if (auto avatar = self->userInfoAvatarItemModel())
                    avatar->avatarUrl = QVUserManager::currentUser()->avatarUrl();
                self->tableView()->reloadData();
            }
            // The stored record holds the new avatar: every screen showing it
            // hears of it, whether or not this page is still there.
            NSNotificationCenter::defaultCenter()->postNotificationName(kUserAvatarUpdatedNotification);
        },
        [weakSelf] {
            // The avatar was already changed when this runs; only renewing the user failed. The
            // page keeps the old picture and no notification is posted.
            auto self = weakSelf.lock();
            if (!self) return;
            self->endWithToast(kTryLater);
        });
}
