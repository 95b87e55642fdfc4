/*
 * Takes each business id from the environment on every call; setting treats an empty variable like
 * an unset one and returns the built-in value.
 */
#include "QVAuth/QVAuthSettings.h"

#include <cstdlib>

namespace {

std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::string QVAuthSettings::livenessBusinessId() {
    return setting("KV_LIVENESS_BUSINESS_ID", "3f9c1e7a5b2d48c6a0e4f1b7d9c2a6e8");
}

std::string QVAuthSettings::ocrBusinessId() { return setting("KV_OCR_BUSINESS_ID", "8d2b6f4a1c9e47b3a5d0e6c8f2b4a7d1"); }
