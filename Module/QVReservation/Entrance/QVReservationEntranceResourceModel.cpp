/*
 * Maps the day's JSON document onto its model objects and answers questions about the result,
 * above all which window is current. The mapping runs from the top down: the document's
 * modelWithJSON calls those of its parts, each of which returns nullptr for anything but a JSON
 * object. Lists leave out entries that can't be mapped, so the loops over mapped lists need no
 * null checks. Flags such as isReserve and isHidden are not read from the JSON but set later,
 * while the document is in use.
 */
#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVNetworking/QVNetTimeManager.h"
#include "QVReservation/Common/QVReservationJSON.h"
#include "QVUser/QVUser.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(ReservationPolicyContentModel);
OBJC_REGISTER(ReservationPolicyModel);
OBJC_REGISTER(QVReservationEntranceBannerModel);
OBJC_REGISTER(QVReservationEntranceResourceInfoModel);
OBJC_REGISTER(QVReservationEntranceSessionModel);
OBJC_REGISTER(QVReservationEntranceItemModel);
OBJC_REGISTER(QVReservationEntranceResourceModel);

using namespace qvreservation;

std::optional<std::string> ReservationPolicyContentModel::descString() const {
    if (desc.empty()) return std::nullopt;
    // front() is valid because the empty case has returned. The lines A and B give A, a line feed
    // and B, with no feed at the end.
    std::string out = desc.front();
    for (size_t i = 1; i < desc.size(); ++i) out += "\n" + desc[i];
    return out;
}

std::shared_ptr<ReservationPolicyContentModel> ReservationPolicyContentModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<ReservationPolicyContentModel>();
    m->subtitle = jqfield::optTextOrNumber(o, "subtitle");
    // Entries that are not strings are skipped: ["a", 5, "b"] gives the two lines a and b.
    for (const auto& line : array(o, "desc"))
        if (line.is_string()) m->desc.push_back(line.get<std::string>());
    return m;
}

nlohmann::json ReservationPolicyContentModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    put(o, "subtitle", subtitle);
    // Written even when there are no lines, as an empty array, so modelWithJSON reads the same
    // list back.
    o["desc"] = desc;
    return o;
}

std::shared_ptr<ReservationPolicyModel> ReservationPolicyModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<ReservationPolicyModel>();
    m->title = jqfield::optTextOrNumber(o, "title");
    m->logo = jqfield::optTextOrNumber(o, "logo");
    for (const auto& entry : array(o, "content"))
        if (auto c = ReservationPolicyContentModel::modelWithJSON(entry)) m->content.push_back(c);
    return m;
}

nlohmann::json ReservationPolicyModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    put(o, "title", title);
    put(o, "logo", logo);
    nlohmann::json list = nlohmann::json::array();
    // Entries can be used unchecked because modelWithJSON adds no null ones; code that fills
    // content by hand must keep to that.
    for (const auto& c : content) list.push_back(c->toJSON());
    o["content"] = list;
    return o;
}

std::shared_ptr<QVReservationEntranceBannerModel> QVReservationEntranceBannerModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationEntranceBannerModel>();
    m->pictureUrl = jqfield::optTextOrNumber(o, "pictureUrl");
    m->pictureUrlV2 = jqfield::optTextOrNumber(o, "pictureUrlV2");
    m->jumpUrl = jqfield::optTextOrNumber(o, "jumpUrl");
    return m;
}

std::optional<std::string> QVReservationEntranceResourceInfoModel::firstBannerPicture() const {
    // Looks at the first banner's pictureUrlV2 alone, with no fallback to pictureUrl or to a later
    // banner. The header's height and its layout both depend on this answer, so they agree on
    // whether a banner is shown.
    if (banner.empty() || !banner.front()->pictureUrlV2 || banner.front()->pictureUrlV2->empty()) return std::nullopt;
    return banner.front()->pictureUrlV2;
}

std::shared_ptr<QVReservationEntranceResourceInfoModel> QVReservationEntranceResourceInfoModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationEntranceResourceInfoModel>();
    m->title = jqfield::optTextOrNumber(o, "title");
    for (const auto& b : array(o, "banner"))
        if (auto banner = QVReservationEntranceBannerModel::modelWithJSON(b)) m->banner.push_back(banner);
    for (const auto& p : array(o, "backgroundLargerPicList"))
        if (p.is_string()) m->backgroundLargerPicList.push_back(p.get<std::string>());
    // These two lists stay raw JSON, so their entries are not checked here.
    m->backgroundPicList = array(o, "backgroundPicList");
    m->policy = array(o, "policy");
    m->tipTitle = jqfield::optTextOrNumber(o, "tipTitle");
    m->tipUrl = jqfield::optTextOrNumber(o, "tipUrl");
    m->itemBackgroundPic = jqfield::optTextOrNumber(o, "itemBackgroundPic");
    m->reservationPolicy = ReservationPolicyModel::modelWithJSON(object(o, "reservationPolicy"));
    m->blockchainPolicy = ReservationPolicyModel::modelWithJSON(object(o, "blockchainPolicy"));
    m->blockchainPolicySpecial = ReservationPolicyModel::modelWithJSON(object(o, "blockchainPolicySpecial"));
    m->waitReservePicUrl = jqfield::optTextOrNumber(o, "waitReservePicUrl");
    m->waitReserveDesc = jqfield::optTextOrNumber(o, "waitReserveDesc");
    return m;
}

std::optional<std::string> QVReservationEntranceSessionModel::showText() const {
    // With a reservation in an open window the answer is changeText, or an empty text when that is
    // missing, so nullopt can't come from this branch. Without a reservation the same window gives
    // buttonText.
    if (status == kQVSessionStatusOpen && isReserve) return changeText ? *changeText : std::string();
    return buttonText;
}

std::shared_ptr<QVReservationEntranceSessionModel> QVReservationEntranceSessionModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationEntranceSessionModel>();
    m->startTime = jqfield::real(o, "startTime");
    m->endTime = jqfield::real(o, "endTime");
    m->status = jqfield::integer(o, "status");
    m->buttonText = jqfield::optTextOrNumber(o, "buttonText");
    m->changeText = jqfield::optTextOrNumber(o, "changeText");
    m->timeDescPicUrl = jqfield::optTextOrNumber(o, "timeDescPicUrl");
    return m;
}

std::shared_ptr<QVReservationEntranceItemModel> QVReservationEntranceItemModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    // sequen keeps its default here; the controller numbers the items when it builds the rows.
    auto m = std::make_shared<QVReservationEntranceItemModel>();
    m->itemCode = jqfield::optTextOrNumber(o, "itemCode");
    m->picture = jqfield::optTextOrNumber(o, "picture");
    m->pictureV2 = jqfield::optTextOrNumber(o, "pictureV2");
    m->title = jqfield::optTextOrNumber(o, "title");
    m->content = jqfield::optTextOrNumber(o, "content");
    m->jumpUrl = jqfield::optTextOrNumber(o, "jumpUrl");
    return m;
}

std::shared_ptr<QVReservationEntranceSessionModel> QVReservationEntranceResourceModel::getSession() {
    if (sessionStatus.empty()) return nullptr;
    // The time is taken once and kept, so later calls on this document choose by the same instant
    // and every card gets the same window. Moving on to a later window takes a new document or a
    // changed timeInterval.
    if (timeInterval == 0) timeInterval = QVNetTimeManager::shareManager()->currentTimeInterVal();
    // timeInterval is in seconds and the windows are in milliseconds: 1700006400 becomes
    // 1700006400000.
    const double t = timeInterval * 1000;
    for (const auto& window : sessionStatus) {
        // Both ends count, so if one window ends at 1000 and the next starts at 1000, the instant
        // 1000 belongs to the one listed first.
        if (!window->holds(t)) continue;
        // Reset on each call, because the window object is reused and the member may have changed
        // since the last one.
        window->isHidden = false;
        if (window->status == kQVSessionStatusResults) {
            auto user = QVUserManager::currentUser();
            // A missing user counts as not verified, so a results window is hidden then too.
            if (!user || user->verifyStatus() != kQVVerifyStatusVerified) window->isHidden = true;
        }
        return window;
    }
    return nullptr;
}

int64_t QVReservationEntranceResourceModel::sessionIdValue() const {
    if (!sessionId) return 0;
    try {
        // stoll throws on text without a leading number and on a value beyond 64 bits; both end as
        // 0 in the catch below.
        return std::stoll(*sessionId);
    } catch (...) {
        return 0;
    }
}

std::shared_ptr<QVReservationEntranceResourceModel> QVReservationEntranceResourceModel::modelWithJSON(
    const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationEntranceResourceModel>();
    m->indexShowInfo = QVReservationEntranceResourceInfoModel::modelWithJSON(object(o, "indexShowInfo"));
    for (const auto& item : array(o, "itemList"))
        if (auto i = QVReservationEntranceItemModel::modelWithJSON(item)) m->itemList.push_back(i);
    m->sessionId = jqfield::optTextOrNumber(o, "sessionId");
    // List order is kept, since it decides which of two overlapping windows getSession returns.
    for (const auto& window : array(o, "sessionStatus"))
        if (auto w = QVReservationEntranceSessionModel::modelWithJSON(window)) m->sessionStatus.push_back(w);
    // A value other than 0 is used by getSession as it stands, without asking for the server time.
    m->timeInterval = jqfield::real(o, "timeInterval");
    return m;
}
