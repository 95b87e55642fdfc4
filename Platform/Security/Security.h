// Stand-in for the platform keychain: generic-password items reached through
// the SecItem calls.
//
// Items live in one file outside the app's container (a wiped container keeps
// them, as a reinstall does on the device). The file is written atomically
// with mode 0600, and every item's data is sealed with AES-256-GCM under a
// random device key kept beside it ("<keychain>.key", mode 0600), standing in
// for the device-bound protection of the real keychain. A file that cannot be
// read back (not JSON, wrong shape, failed authentication) is logged, moved
// aside to "<keychain>.corrupt" and replaced by an empty keychain.
//
// Queries are small typed records instead of attribute dictionaries. Every
// call is thread-safe; each one reads the file afresh, so a relaunch in the
// same process sees exactly what was written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Security/SecBase.h"
#include "Security/SecItem.h"
#include "Security/SecKeychain.h"
