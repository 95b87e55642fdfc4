// The result codes of the keychain calls.
#pragma once

#include <cstdint>

using OSStatus = int32_t;

// Success is zero and each failure is negative, so "if (OSStatus s = call()) return s;" returns
// failures and continues on success.
enum : OSStatus {
    errSecSuccess = 0,
    errSecUnimplemented = -4,
    errSecIO = -36,
    errSecParam = -50,
    errSecAllocate = -108,
    errSecNotAvailable = -25291,
    errSecAuthFailed = -25293,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
    errSecInteractionNotAllowed = -25308,
    errSecDecode = -26275,
};
