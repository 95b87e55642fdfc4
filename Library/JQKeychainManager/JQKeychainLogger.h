// The keychain store's log hook. Nothing is formatted or reported until a
// callback is installed with setBlock.
#pragma once

#include "LWLogHook/LWLogHook.h"

class JQKeychainLogger : public LWLogHook<JQKeychainLogger> {};

// Logs a record of the store with the statement's file and line.
#define JQKeychainLog(level, ...) \
    JQKeychainLogger::logWithLevel((level), __FILE__, __LINE__, "JQKeychain", __VA_ARGS__)
