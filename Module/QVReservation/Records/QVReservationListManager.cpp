/*
 * Fetches the reservation records page by page and keeps the last first page in the user storage.
 * A first-page load answers from that copy while it is valid; otherwise it asks the server, saves
 * the answer, and on failure turns to the stored copy again. round_ ties each request to the load
 * it belongs to, and loadingMore_ admits one further page at a time. The caller passes a first
 * page to handelFirstLocalPage(), which remembers it so that handelSecondLocalPage() can later
 * give the rest.
 */
#include "QVReservation/Records/QVReservationListManager.h"

#include "Dispatch/KVClock.h"
#include "Dispatch/KVClockStamp.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVRequestError.h"
#include "QVReservation/IndexList/QVReserveListRequest.h"
#include "QVStorage/QVUserStorage.h"

OBJC_REGISTER(QVReservationListManager);

namespace {
constexpr const char* kLogTag = "QVReservation";

// When the cached page was saved, beside the page's own members: its
// validity is counted from there on a clock that does not go back.
constexpr const char* kSavedWallKey = "localSavedWall";
constexpr const char* kSavedUptimeKey = "localSavedUptime";
constexpr const char* kSavedBootKey = "localSavedBoot";

// All three values must be there with the right type, or there is no stamp; isDataInvalid() then
// treats the copy as expired, since its age cannot be told.
std::optional<KVClockStamp> savedStamp(const nlohmann::json& stored) {
    const auto wall = stored.find(kSavedWallKey), uptime = stored.find(kSavedUptimeKey),
               boot = stored.find(kSavedBootKey);
    if (wall == stored.end() || uptime == stored.end() || boot == stored.end() || !wall->is_number() ||
        !uptime->is_number() || !boot->is_string())
        return std::nullopt;
    return KVClockStamp{wall->get<double>(), uptime->get<double>(), boot->get<std::string>()};
}
}  // namespace

void QVReservationListManager::loadReservationListWithSuccessBlock(QVReservationListSuccessBlock success,
                                                                   QVReservationListFailedBlock failed) {
    // Raising the round makes the callbacks of earlier requests return before they touch any
    // state. That is also why loadingMore_ is reset here: a further page still under way from the
    // old round will not reset it, and loading more would stay blocked.
    const int round = ++round_;
    loadingMore_ = false;
    std::shared_ptr<QVReservationListVO> cached;
    if (!isDataInvalid(&cached)) {
        hasMore_ = cached->hasMore;
        // A cached answer calls success before this method returns, so callers must have finished
        // their own preparations before they call it.
        if (success) success(cached, true, false);
        return;
    }
    std::weak_ptr<QVReservationListManager> weakSelf = self_as<QVReservationListManager>();
    auto request = std::make_shared<QVReserveListRequest>();
    request->startWithSuccess(
        [weakSelf, round, success](const auto&, const auto&, const std::any& data) {
            auto self = weakSelf.lock();
            if (!self || round != self->round_) return;
            // An answer without a page saves nothing: the last good page
            // stays the fallback of a later failure.
            auto page = QVDataObject<QVReservationListVO>(data);
            // Set before success runs, because the controller asks hasMoreItems() while it handles
            // the page. An answer without a page counts as having no more.
            self->hasMore_ = page && page->hasMore;
            saveReservationListToLocal(page);
            if (success) success(page, false, false);
        },
        [weakSelf, round, success, failed](const auto&, const NSErrorPtr& error) {
            auto self = weakSelf.lock();
            if (!self || round != self->round_) return;
            auto cached = loadReservationListFromLocal();
            // Here the copy's validity is not checked: an expired page is still shown, marked as
            // stale. With the notice code the caller gets the error instead, even when a copy
            // exists, because its message has to reach the member.
            if (cached && (!error || error->code != kQVReservationListNoticeCode)) {
                self->hasMore_ = cached->hasMore;
                if (success) success(cached, true, true);
                return;
            }
            QVLog(5, kLogTag, "QVReservationListManager error : %s", QVErrorMessage(error).c_str());
            self->hasMore_ = false;
            if (failed) failed(cached, error);
        });
}

bool QVReservationListManager::loadMoreReservationListWithLastReservationId(const std::string& lastReservationId,
                                                                             QVReservationListSuccessBlock success,
                                                                             QVReservationListFailedBlock failed) {
    if (loadingMore_) return false;
    loadingMore_ = true;
    // Takes the current round without raising it, so a further page belongs to the first page it
    // continues and is dropped once a new first-page load starts.
    const int round = round_;
    std::weak_ptr<QVReservationListManager> weakSelf = self_as<QVReservationListManager>();
    auto request = std::make_shared<QVReserveListMoreRequest>(lastReservationId);
    request->startWithSuccess(
        [weakSelf, round, success](const auto&, const auto&, const std::any& data) {
            auto self = weakSelf.lock();
            if (!self || round != self->round_) return;
            self->loadingMore_ = false;
            auto page = QVDataObject<QVReservationListVO>(data);
            self->hasMore_ = page && page->hasMore;
            if (success) success(page, false, false);
        },
        [weakSelf, round, failed](const auto&, const NSErrorPtr& error) {
            auto self = weakSelf.lock();
            if (!self || round != self->round_) return;
            self->loadingMore_ = false;
            QVLog(5, kLogTag, "QVReservationListManager error : %s", QVErrorMessage(error).c_str());
            // With this false the table no longer counts a load-more row when the controller
            // reloads it after the failure.
            self->hasMore_ = false;
            if (failed) failed(nullptr, error);
        });
    return true;
}

QVReserveListItems QVReservationListManager::handelFirstLocalPage(const std::shared_ptr<QVReservationListVO>& page) {
    // Stored even when null, so that a second half left from an earlier page cannot be revealed
    // after an answer without one.
    listModel_ = page;
    if (!page) return {};
    if (page->showAfterTime == 0) return page->reservationItemVOS;
    QVReserveListItems first;
    for (const auto& record : page->reservationItemVOS) {
        // Stops at the first record that starts at or before the cut-off. With starts 900, 700,
        // 500 and a cut-off of 700, this part is 900 and handelSecondLocalPage() gives 700 and
        // 500.
        if (record->reserveStartTime <= page->showAfterTime) break;
        first.push_back(record);
    }
    return first;
}

std::optional<QVReserveListItems> QVReservationListManager::handelSecondLocalPage() const {
    // std::nullopt means the page was not split, while an empty list means it was split but
    // nothing lies behind the cut-off.
    if (!listModel_ || listModel_->showAfterTime == 0) return std::nullopt;
    QVReserveListItems second;
    for (const auto& record : listModel_->reservationItemVOS)
        if (record->reserveStartTime <= listModel_->showAfterTime) second.push_back(record);
    return second;
}

bool QVReservationListManager::isDataInvalid(std::shared_ptr<QVReservationListVO>* cached) const {
    auto stored = QVUserStorage::objectForKey(kUserLastestReservationListStorageKey);
    if (!stored || !stored->is_object()) return true;
    auto page = QVReservationListVO::modelWithJSON(*stored);
    const double nowMs = KVClock::wallNow() * 1000.0;
    const double validTime = page ? static_cast<double>(page->validTime) : 0;
    // A page that cannot be read, or one without a validTime, has the limit 0 and so counts as
    // expired.
    if (nowMs > validTime) return true;
    // The validity is a wall time: a clock set back would make an old copy
    // current again. It lasts as long as it had left when the copy was
    // saved, counted on the clock that does not go back; a copy saved in the
    // wall clock's future, or without its saving time, is not current.
    const auto saved = savedStamp(*stored);
    // validTime is in milliseconds and the stamp in seconds. A copy saved at wall time 1000 with
    // validTime 1600000 had 600 seconds left, so it expires once its age passes 600, whatever the
    // wall clock says by then.
    if (!saved || saved->age() > validTime / 1000.0 - saved->wall) return true;
    if (cached) *cached = page;
    return false;
}

// Removes the failure fallback along with the valid copy, so a load that fails after this has
// nothing to show.
void QVReservationListManager::clearLocalStorage() {
    QVUserStorage::removeObjectForKey(kUserLastestReservationListStorageKey);
}

void QVReservationListManager::saveReservationListToLocal(const std::shared_ptr<QVReservationListVO>& page) {
    if (!page) return;
    nlohmann::json stored = page->toJSON();
    if (stored.is_object()) {
        const KVClockStamp now = KVClockStamp::now();
        // The stamp goes in beside the page's own keys, which modelWithJSON() does not look at.
        // The key names must stay those savedStamp() reads, or saved copies count as expired.
        stored[kSavedWallKey] = now.wall;
        stored[kSavedUptimeKey] = now.monotonic;
        stored[kSavedBootKey] = now.boot;
    }
    QVUserStorage::setObjectForKey(stored, kUserLastestReservationListStorageKey);
}

// Gives the copy whatever its age; callers that need a current one go through isDataInvalid().
std::shared_ptr<QVReservationListVO> QVReservationListManager::loadReservationListFromLocal() {
    auto stored = QVUserStorage::objectForKey(kUserLastestReservationListStorageKey);
    if (!stored || !stored->is_object()) return nullptr;
    return QVReservationListVO::modelWithJSON(*stored);
}
