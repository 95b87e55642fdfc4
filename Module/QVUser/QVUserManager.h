// The member session: the process's one QVUser, whether somebody is logged
// in, login, logout and the refresh of the record from the server.
//
// Session notifications (object nil, always delivered on the main thread):
// "kUserLoginNotification" after a login has been stored,
// "kUserWillLogoutNotication" before a logout clears anything (delivered
// synchronously), "kUserDidLogoutNotication" after it has, and
// "kUserTagUpdateNotication" when a refresh changed the member's tag.
//
// The session context of the network layer and the storage, the "QV-Token"
// and "QV-User-Tag" base headers and the per-user storage prefix, follows the
// session: login sets it from the new record; logout, and the clearing of a
// record left over from an earlier install, reset the headers, so that no
// later request carries the former member's token. Logout leaves the storage
// prefix as it was (the store itself is emptied): it changes at the next
// login; only the clearing of a left-over record unsets it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "QVUser/QVUser.h"
#include "QVUser/QVUserInfoModel.h"

inline const std::string kUserLoginNotification = "kUserLoginNotification";
inline const std::string kUserWillLogoutNotication = "kUserWillLogoutNotication";
inline const std::string kUserDidLogoutNotication = "kUserDidLogoutNotication";
inline const std::string kUserTagUpdateNotication = "kUserTagUpdateNotication";
// Posted (object nil, no user info) once a changed avatar is in the stored
// record; screens showing the member's avatar redraw on it.
inline const std::string kUserAvatarUpdatedNotification = "kUserAvatarUpdatedNotification";

class QVUserManager {
public:
    using UserInfoSuccessBlock = std::function<void(const std::shared_ptr<QVUserInfoModel>& model)>;
    using FailedBlock = std::function<void()>;

    static std::shared_ptr<QVUserManager> instance();

    // The process's record, made (and loaded from the keychain store) on
    // first use; never replaced, logout only empties it.
    static std::shared_ptr<QVUser> currentUser();

    // True when the record has a non-empty userId and a non-empty token.
    static bool isUserLoggedIn();

    // Stores a login's record: token, mobile, idCode, idType, userName,
    // verifyStatus, userId, userTag and cookie from the model (a missing
    // value removes the attribute; avatarUrl is kept), persists it, sets the
    // session context and posts "kUserLoginNotification" on the main thread,
    // waiting for its observers.
    static void loginWithUserInfo(const QVUserInfoModel& model);

    // Ends the session; does nothing when nobody is logged in (or another
    // logout is under way). Any thread: the will-logout observers run on the
    // main thread before the record is cleared (this call waits for them);
    // then the record, the session headers, every cookie, the key-value
    // cache, the URL cache, the video cache and whatever the logout cleaners
    // reach are cleared; then "kUserDidLogoutNotication" is posted on the
    // main thread (queued when called from another thread).
    static void logout();

    // Refreshes the record from the server (QVUserInfoRequest). Success:
    // mobile, idType, verifyStatus and avatarUrl are taken as they come,
    // idCode and userName only when non-empty, userTag when it differs
    // (posting "kUserTagUpdateNotication"); the record is persisted, then
    // success runs with the model. Failure (also a success answer without a
    // user object): failed runs, then the error is logged and reported to
    // the crash-reporting kit; the record is untouched.
    static void fetchUserInfo(UserInfoSuccessBlock success, FailedBlock failed);

    // The session context from the current record: "QV-Token" (its token or
    // ""), "QV-User-Tag" (its tag in decimal) and the storage prefix (its
    // userId or "").
    static void applySessionContext();
    // Back to the logged-out context: "QV-Token" "", "QV-User-Tag" "0", no
    // storage prefix.
    static void clearSessionContext();
    // Only the two headers of the logged-out context (what logout resets).
    static void clearSessionHeaders();

    // What empties the video cache at logout (installed by the video-caching
    // proxy; none by default).
    static void setVideoCacheCleaner(std::function<void()> cleaner);

    // What else of the member logout removes from the device: libraries
    // that keep member data this one cannot link (pictures, the web
    // engine's stores) add a cleaner at load time, under a name of their own
    // (adding a name again replaces its cleaner). Cleaners run on the main
    // thread, in name order, after the session is cleared.
    static void addLogoutCleaner(const std::string& name, std::function<void()> cleaner);

    // Forgets the manager and its record, as a relaunch would (tests).
    static void resetSharedInstanceForTesting();

private:
    std::mutex mutex_;
    std::shared_ptr<QVUser> currentUser_;
};
