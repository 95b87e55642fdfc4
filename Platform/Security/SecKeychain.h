// Where the keychain lives, the access group new items get, and the hooks
// tests steer the keychain calls with.
#pragma once

#include <functional>
#include <string>

#include "Security/SecBase.h"

// ---------------------------------------------------------------- settings

// The keychain file: the environment variable KV_KEYCHAIN when set, else the
// path given here (empty: none), else "$HOME/.korvane/keychain.json".
void SecKeychainSetPath(const std::string& path);
std::string SecKeychainGetPath();

// The access group new items get when the query names none: the team
// identifier, a dot, the app's group. Environment variable
// KV_KEYCHAIN_ACCESS_GROUP, else the value given here (empty: none), else
// "KVTEAM0001.com.korvane.mall".
void SecKeychainSetDefaultAccessGroup(const std::string& group);
std::string SecKeychainGetDefaultAccessGroup();

// ---------------------------------------------------------------- test hooks

enum class SecKeychainOperation { Add, CopyMatching, Update, Delete };

// Makes the next `count` calls of the operation fail with the status without
// touching the keychain (count < 0: every call until the hooks are reset).
void SecKeychainInjectFailure(SecKeychainOperation operation, OSStatus status, int count = 1);
// Called at the start of every operation, on the caller's thread and before
// the keychain is locked (a test can move a manual clock here). Must not call
// the SecItem functions.
void SecKeychainSetOperationObserver(std::function<void(SecKeychainOperation)> observer);
// Clears injected failures and the observer.
void SecKeychainResetTestHooks();
