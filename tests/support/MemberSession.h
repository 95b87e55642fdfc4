// A member logged in against the local server, the per-test reset of the
// member state, and the two ways a test waits on the main loop. The server
// stand-ins know a member by the token the app's requests carry
// ("QV-Token"), so logging in with the token a test seeded on the server is
// all a member needs. Include it only from tests that link QVUser and
// KVLocalServer (with AppServerEnvironment.h).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Dispatch/RunLoop.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Kits/Bugly/Bugly.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "QVStorage/KVCache.h"
#include "QVUser/QVUserInfoModel.h"
#include "QVUser/QVUserManager.h"
#include "support/AppServerEnvironment.h"

namespace kvtest {

// The member a login answer describes; an empty text is left out of the
// record, as a login answer without it would be.
struct TestMember {
    std::string userId;
    std::string token;
    std::string mobile;
    std::string userName;
    int64_t verifyStatus = 0;
    int64_t userTag = 0;
    std::string cookie;
};

// Logs the member in as a login answer does (the record stored, the session
// context set from it so that every later request carries the token,
// "kUserLoginNotification" posted), then lets what the login set off run.
inline void logInMember(const TestMember& member) {
    const auto text = [](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return std::nullopt;
        return value;
    };
    QVUserInfoModel info;
    info.userId = text(member.userId);
    info.token = text(member.token);
    info.mobile = text(member.mobile);
    info.userName = text(member.userName);
    info.verifyStatus = member.verifyStatus;
    info.userTag = member.userTag;
    info.cookie = text(member.cookie);
    QVUserManager::loginWithUserInfo(info);
    RunLoop::main().runUntilIdle();
}

// A member of the account stand-in, with a server session for the token,
// logged in in the app under the user id the server gave it: for requests
// that the server checks against its own sessions.
inline void logInAccountMember(KVLocalServer& server, const std::string& mobile, const std::string& token) {
    KVBrandAccount::setMember(server, mobile, {{"token", token}});
    server.updateState([&](nlohmann::json& all) { all["account"]["sessions"][token] = mobile; });
    logInMember({.userId = KVBrandAccount::member(server, mobile).value("userId", ""), .token = token, .mobile = mobile});
}

// What a fresh install holds: no keychain item (so no member record), an
// empty app container and key-value cache, the logged-out session context
// and nothing the crash-reporting kit kept from an earlier test. The
// environment's keychain file becomes the program's again first: another
// environment of the same program may have pointed it at its own.
inline void resetMemberState(AppServerEnvironment& env) {
    ::setenv("KV_KEYCHAIN", env.keychainFile().c_str(), 1);
    JQKeychainManager::resetSharedInstanceForTesting();
    std::filesystem::remove(env.keychainFile());
    JQKeychainManager::resetSharedInstanceForTesting();
    QVUserManager::resetSharedInstanceForTesting();
    KVCache::resetSharedCacheForTesting();
    env.wipeContainer();
    QVUserManager::clearSessionContext();
    Bugly::resetForTesting();
}

// Runs the main loop, without moving the clock, until `done` holds or
// `seconds` of real time pass: how a test awaits a server's answer.
// Answers `done`'s final value.
inline bool awaitAnswer(const std::function<bool()>& done, double seconds = 20) {
    return RunLoop::main().runUntil(
        [&] {
            RunLoop::main().runUntilIdle();
            return done();
        },
        seconds);
}

// Moves the clock on in steps of `step`, running the loop (and waiting for
// answers in flight) at each, until `done` holds or `seconds` of clock time
// have passed: for a wait that needs timers to fire as well as answers to
// land. Answers `done`'s final value.
inline bool runClockUntil(const std::function<bool()>& done, double seconds = 20, double step = 0.1) {
    for (double t = 0; t < seconds; t += step) {
        if (done()) return true;
        RunLoop::main().runFor(step);
        RunLoop::main().runUntilIdle();
    }
    return done();
}

}  // namespace kvtest
