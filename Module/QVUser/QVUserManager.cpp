/*
 * Keeps the process's single member session behind static methods. Login fills the shared QVUser,
 * persists it, copies its token, userId and tag into the network and storage settings, then
 * notifies. Logout notifies first, then clears the record, headers, cookies and caches and runs
 * the registered cleaners. At load time, hooks are installed through which the network layer reads
 * the token and tag and can force a logout. instanceMutex guards the manager slot, the manager's
 * own mutex guards its record pointer, and cleanerMutex guards the cleaners; none of them is held
 * while cleaners or observers run.
 */
#include "QVUser/QVUserManager.h"

#include <atomic>
#include <map>
#include <utility>

#include "Kits/Bugly/Bugly.h"
#include "Dispatch/Dispatch.h"
#include "Net/NSHTTPCookie.h"
#include "Foundation/NSNotificationCenter.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetCache.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "QVNetworking/QVRequestError.h"
#include "QVStorage/QVStorage.h"
#include "QVUser/QVUserInfoRequest.h"

namespace {

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<QVUserManager>& instanceSlot() {
    static std::shared_ptr<QVUserManager> slot;
    return slot;
}

// One lock covers both the video cache cleaner and the named logout cleaners.
std::mutex& cleanerMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& videoCacheCleaner() {
    static std::function<void()> cleaner;
    return cleaner;
}

// Built on first call, so a cleaner added from another file's static initializer finds a
// constructed map whatever the initialization order.
std::map<std::string, std::function<void()>>& logoutCleaners() {
    static std::map<std::string, std::function<void()>> cleaners;
    return cleaners;
}

std::atomic<bool>& logoutInProgress() {
    static std::atomic<bool> flag{false};
    return flag;
}

void post(const std::string& name) {
    NSNotificationCenter::defaultCenter()->postNotificationName(name);
}

// Posts on the main thread: directly there, else synchronously or queued.
void postOnMain(const std::string& name, bool wait) {
    // A synchronous dispatch to the main queue from the main thread would deadlock, hence the
    // direct call. The waiting block may capture name by reference because this frame outlives it;
    // the queued one needs its own copy.
    if (KVIsMainThread())
        post(name);
    else if (wait)
        dispatch_sync(dispatch_get_main_queue(), [&name] { post(name); });
    else
        dispatch_async(dispatch_get_main_queue(), [name] { post(name); });
}

// The network layer asks the session for the launch headers and for the
// forced logout of kQVNetForcedLogoutCode and kQVNetForcedLogoutCode2.
const bool kSessionHooksInstalled = [] {
    // The hooks look the user up at each call, so installing them at load time does not create the
    // record, and they answer with its current values.
    QVNetworkingConfig::setUserSessionHooks({
        [] { return QVUserManager::currentUser()->token().value_or(""); },
        [] { return static_cast<long>(QVUserManager::currentUser()->userTag()); },
        [] { QVUserManager::logout(); },
    });
    return true;
}();

}  // namespace

std::shared_ptr<QVUserManager> QVUserManager::instance() {
    std::lock_guard lk(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<QVUserManager>();
    return slot;
}

void QVUserManager::resetSharedInstanceForTesting() {
    std::lock_guard lk(instanceMutex());
    instanceSlot().reset();
}

std::shared_ptr<QVUser> QVUserManager::currentUser() {
    auto manager = instance();
    std::lock_guard lk(manager->mutex_);
    // The QVUser constructor loads the record while this mutex is held, so it must not call
    // currentUser itself.
    if (!manager->currentUser_) manager->currentUser_ = std::make_shared<QVUser>();
    return manager->currentUser_;
}

bool QVUserManager::isUserLoggedIn() {
    auto user = currentUser();
    // Local copies, so that the emptiness test and the dereference see one value even if another
    // thread changes the record in between.
    const auto userId = user->userId();
    const auto token = user->token();
    return userId && !userId->empty() && token && !token->empty();
}

void QVUserManager::loginWithUserInfo(const QVUserInfoModel& model) {
    auto user = currentUser();
    user->setToken(model.token);
    user->setMobile(model.mobile);
    user->setIdCode(model.idCode);
    user->setIdType(model.idType);
    user->setUserName(model.userName);
    user->setVerifyStatus(model.verifyStatus);
    user->setUserId(model.userId);
    user->setUserTag(model.userTag);
    user->setCookie(model.cookie);
    user->persist();
    // Reads the record back through currentUser, so it must follow the setters; observers of the
    // login then find the headers and prefix in place.
    applySessionContext();
    postOnMain(kUserLoginNotification, /*wait=*/true);
}

void QVUserManager::logout() {
    if (!isUserLoggedIn()) return;
    // Two forced logouts racing (two answers with kQVNetForcedLogoutCode) end
    // the session once.
    if (logoutInProgress().exchange(true)) return;

    // Sent while the record still holds the member, so observers can read it. A logout called from
    // such an observer stops at the flag instead of recursing.
    postOnMain(kUserWillLogoutNotication, /*wait=*/true);
    currentUser()->logout();
    clearSessionHeaders();
    NSHTTPCookieStorage::sharedHTTPCookieStorage()->removeAllCookies();
    QVNetCache::clearNetCache();
    std::function<void()> cleaner;
    {
        std::lock_guard lk(cleanerMutex());
        // Copied out so that the cleaner runs unlocked and may itself install or add a cleaner.
        cleaner = videoCacheCleaner();
    }
    if (cleaner) cleaner();
    std::map<std::string, std::function<void()>> cleaners;
    {
        std::lock_guard lk(cleanerMutex());
        cleaners = logoutCleaners();
    }
    const auto runCleaners = [cleaners] {
        for (const auto& [name, clean] : cleaners)
            if (clean) clean();
    };
    // All cleaners run in one block that this call waits for, so the did-logout notification
    // follows the last of them.
    if (KVIsMainThread())
        runCleaners();
    else
        dispatch_sync(dispatch_get_main_queue(), runCleaners);
    // Lowered before the last notification, so that an observer that logs in and out again is not
    // turned away.
    logoutInProgress() = false;
    postOnMain(kUserDidLogoutNotication, /*wait=*/false);
}

void QVUserManager::applySessionContext() {
    auto user = currentUser();
    auto config = QVNetConfig::sharedInstance();
    config->setBaseHeadersObject(user->token().value_or(""), kQVHeaderToken);
    // A missing userId gives the prefix "", whereas clearSessionContext passes nullopt to unset
    // it.
    QVStorageConfig::sharedInstance()->setPrefixKey(user->userId().value_or(""));
    config->setBaseHeadersObject(std::to_string(user->userTag()), kQVHeaderUserTag);
}

void QVUserManager::clearSessionHeaders() {
    auto config = QVNetConfig::sharedInstance();
    config->setBaseHeadersObject(std::string(), kQVHeaderToken);
    config->setBaseHeadersObject(std::string("0"), kQVHeaderUserTag);
}

void QVUserManager::clearSessionContext() {
    clearSessionHeaders();
    QVStorageConfig::sharedInstance()->setPrefixKey(std::nullopt);
}

void QVUserManager::setVideoCacheCleaner(std::function<void()> cleaner) {
    std::lock_guard lk(cleanerMutex());
    videoCacheCleaner() = std::move(cleaner);
}

void QVUserManager::addLogoutCleaner(const std::string& name, std::function<void()> cleaner) {
    std::lock_guard lk(cleanerMutex());
    logoutCleaners()[name] = std::move(cleaner);
}

void QVUserManager::fetchUserInfo(UserInfoSuccessBlock success, FailedBlock failed) {
    auto request = std::make_shared<QVUserInfoRequest>();
    auto fail = [failed](const NSErrorPtr& error) {
        if (failed) failed();
        // An error with message "busy" and code 7 is logged as "busy (7)", a null one as "(null)".
        const std::string text = error ? QVErrorMessage(*error) + " (" + std::to_string(error->code) + ")" : "(null)";
        QVLog(5, "QVUser", "fetch user info failed: %s", text.c_str());
        if (error) Bugly::reportError(error);
    };
    request->startWithSuccess(
        [success, fail](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                        const std::any& data) {
            std::shared_ptr<QVUserInfoModel> model = QVDataObject<QVUserInfoModel>(data);
            if (!model) {
                // Without a user object there is nothing to refresh from; taking
                // it as empty would wipe the member's mobile and status.
                fail(QVRequestError(kQVNetBadFormatMessage, kQVNetBadFormatCode));
                return;
            }
            auto user = currentUser();
            user->setMobile(model->mobile);
            if (model->idCode && !model->idCode->empty()) user->setIdCode(model->idCode);
            if (model->userName && !model->userName->empty()) user->setUserName(model->userName);
            user->setIdType(model->idType);
            user->setVerifyStatus(model->verifyStatus);
            user->setAvatarUrl(model->avatarUrl);
            // Compared before the write: a refresh from tag 2 to 2 posts nothing, one from 2 to 5
            // posts with the new tag already in the record.
            if (user->userTag() != model->userTag) {
                user->setUserTag(model->userTag);
                postOnMain(kUserTagUpdateNotication, /*wait=*/false);
            }
            // One write after all the setters, which change only memory.
            user->persist();
            if (success) success(model);
        },
        [fail](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) { fail(error); });
}
