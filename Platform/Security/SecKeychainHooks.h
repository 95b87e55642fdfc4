// Internal to the Security stand-in: the test hooks each keychain call runs first.
#pragma once

#include "Security/SecKeychain.h"

namespace kv::security {

// Runs the test hooks of an operation: the observer first, then an injected
// failure. Answers the injected status, or success to go on.
OSStatus enterOperation(SecKeychainOperation op);

}  // namespace kv::security
