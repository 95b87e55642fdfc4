/*
 * Turns the server's answer into a page model with its platforms, then wraps each platform in an
 * item view model for the screen. When a request succeeds, the page is stored in model, config()
 * rebuilds itemViewModels from it, and only then does the caller's callback run, so the callback
 * can read the new list. A failed request leaves the earlier page and list as they were.
 */
#include "QVReservation/ThirdParty/QVThirdPartyReservationMallModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVNetworking/QVNetBaseModel.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVThirdPartyReservationMallItemModel);
OBJC_REGISTER(QVThirdPartyReservationMallModel);
OBJC_REGISTER(QVThirdPartyReservationMallRequest);
OBJC_REGISTER(QVThirdPartyReservationMallItemViewModel);
OBJC_REGISTER(QVThirdPartyReservationMallViewModel);

using namespace qvreservation;

// Gives null for anything but a JSON object, which lets the page parser drop one bad platform
// entry and keep the others.
std::shared_ptr<QVThirdPartyReservationMallItemModel> QVThirdPartyReservationMallItemModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVThirdPartyReservationMallItemModel>();
    m->type = jqfield::integer(o, "type");
    m->iconUrl = jqfield::optTextOrNumber(o, "iconUrl");
    m->name = jqfield::optTextOrNumber(o, "name");
    // Entries that are not text are skipped and the order is kept: ["a", 5, "b"] gives the lines
    // "a" and "b".
    for (const auto& line : array(o, "desc"))
        if (line.is_string()) m->desc.push_back(line.get<std::string>());
    m->iosSchemeUrl = jqfield::optTextOrNumber(o, "iosSchemeUrl");
    m->miniProgramId = jqfield::optTextOrNumber(o, "miniProgramId");
    m->miniProgramPath = jqfield::optTextOrNumber(o, "miniProgramPath");
    return m;
}

std::shared_ptr<QVThirdPartyReservationMallModel> QVThirdPartyReservationMallModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVThirdPartyReservationMallModel>();
    m->announcement = jqfield::optTextOrNumber(o, "announcement");
    m->disclaimer = jqfield::optTextOrNumber(o, "disclaimer");
    m->failureUrl = jqfield::optTextOrNumber(o, "failureUrl");
    for (const auto& entry : array(o, "reservationPlatformList"))
        if (auto item = QVThirdPartyReservationMallItemModel::modelWithJSON(entry))
            m->reservationPlatformList.push_back(item);
    return m;
}

void QVThirdPartyReservationMallViewModel::requestListWithCallBack(
    std::function<void(bool success, const std::string& message)> callback) {
    // Held weakly so that a running request does not keep the view model alive. If it is gone when
    // a page arrives, the page is dropped but the callback still hears of success.
    std::weak_ptr<QVThirdPartyReservationMallViewModel> weakSelf = self_as<QVThirdPartyReservationMallViewModel>();
    auto request = std::make_shared<QVThirdPartyReservationMallRequest>();
    request->startWithSuccess(
        [weakSelf, callback](const auto&, const std::shared_ptr<QVNetBaseModel>& envelope, const std::any& data) {
            auto self = weakSelf.lock();
            auto page = QVDataObject<QVThirdPartyReservationMallModel>(data);
            // An answer whose data is not a page counts as a failure: the
            // screen has nothing to show.
            if (!page) {
                if (callback) callback(false, "失败");
                return;
            }
            if (self) {
                // The page must be set before config(), which reads both the platforms and the
                // failure route from it.
                self->model = page;
                self->config();
            }
            if (callback) callback(true, envelope ? envelope->message() : std::string());
        },
        [callback](const auto&, const NSErrorPtr&) {
            if (callback) callback(false, "失败");
        });
}

// Builds the whole list aside and swaps it in at the end; without a page the list becomes empty.
// Each item gets its own copy of the page's failureUrl. The items are new each time, so
// allowParticipate starts again as true.
void QVThirdPartyReservationMallViewModel::config() {
    std::vector<std::shared_ptr<QVThirdPartyReservationMallItemViewModel>> items;
    if (model)
        for (const auto& platform : model->reservationPlatformList)
            items.push_back(std::make_shared<QVThirdPartyReservationMallItemViewModel>(platform, model->failureUrl));
    itemViewModels = std::move(items);
}
