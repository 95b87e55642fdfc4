// The data side of the records screen: loads the first page (answered from
// the member's cached copy while its server-given validity lasts), further
// pages, and splits a first page at its cut-off time into the part shown at
// once and a local second page revealed on demand.
//
// A failed first page falls back to the cached copy of any age (not for
// code 4023); that copy is handed out marked stale, so the screen can say
// it is not current. Each first-page load starts a new round: answers of an
// older round, first or further pages, are dropped unseen, and one further
// page is asked at a time, so overlapping loads never mix pages.
//
// The cache is one per-member entry ("kUserLastestReservationListStorageKey")
// holding the JSON of the last first page fetched from the server, with
// when it was saved (both clocks): the page's server-given validity counts
// on the clock that does not go back, so setting the device's clock back,
// before or after a relaunch, never makes an old copy current again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "QVReservation/Records/QVReservationListVO.h"
#include "Runtime/Runtime.h"

inline const std::string kUserLastestReservationListStorageKey = "kUserLastestReservationListStorageKey";
// The server code whose message replaces the records (no cached fallback).
inline constexpr long kQVReservationListNoticeCode = 4023;

// isLocal: the page came from the cache; isStale: it is the cached copy shown
// because the server failed, not a current answer.
using QVReservationListSuccessBlock =
    std::function<void(const std::shared_ptr<QVReservationListVO>& page, bool isLocal, bool isStale)>;
using QVReservationListFailedBlock =
    std::function<void(const std::shared_ptr<QVReservationListVO>& page, const NSErrorPtr& error)>;

class QVReservationListManager : public NSObject {
    OBJC_CLASS(QVReservationListManager, NSObject)
public:
    void loadReservationListWithSuccessBlock(QVReservationListSuccessBlock success, QVReservationListFailedBlock failed);
    // false (and nothing asked) while a further page of this round is on its way.
    bool loadMoreReservationListWithLastReservationId(const std::string& lastReservationId,
                                                      QVReservationListSuccessBlock success,
                                                      QVReservationListFailedBlock failed);
    bool hasMoreItems() const { return hasMore_; }

    QVReserveListItems handelFirstLocalPage(const std::shared_ptr<QVReservationListVO>& page);
    std::optional<QVReserveListItems> handelSecondLocalPage() const;
    // true when the cache is missing or past its validTime on the device clock,
    // or has lived what was left of it when saved on the clock that does not
    // go back (or was saved in the wall clock's future); otherwise hands the
    // cached page out.
    bool isDataInvalid(std::shared_ptr<QVReservationListVO>* cached) const;

    static void clearLocalStorage();
    static void saveReservationListToLocal(const std::shared_ptr<QVReservationListVO>& page);
    static std::shared_ptr<QVReservationListVO> loadReservationListFromLocal();

    const std::shared_ptr<QVReservationListVO>& listModel() const { return listModel_; }
    bool isLoadingMore() const { return loadingMore_; }

private:
    bool hasMore_ = false;
    std::shared_ptr<QVReservationListVO> listModel_;
    int round_ = 0;
    bool loadingMore_ = false;
};
