// The identity screens' settings at the verification service: the liveness
// and ID-card business ids (32 lowercase hex digits). KV_LIVENESS_BUSINESS_ID
// and KV_OCR_BUSINESS_ID replace the built-in values.
#pragma once

#include <string>

class QVAuthSettings {
public:
    QVAuthSettings() = delete;
    static std::string livenessBusinessId();
    static std::string ocrBusinessId();
};
