/*
 * Stateless helpers over the file system, the MD5 routine and the main bundle. Absent input or
 * values come back as nullopt, and a failed backup exclusion is only logged, so callers get no
 * result to check.
 */
#include "LWCommonUtility/LWCommonUtility.h"

#include "Foundation/NSBundle.h"
#include "JQFoundation/NSData+JQEncode.h"
#include "JQFoundation/NSFileManager+JQUtil.h"
#include "LWCommonUtility/LWCUAdditionalLogger.h"

void LWCommonUtility::addDoNotBackupAttribute(const std::string& path) {
    NSErrorPtr error;
    if (KVSetItemExcludedFromBackup(path, true, &error)) return;
    LWCUAdditionalLogger::logWithLevel(5, __FILE__, __LINE__, "LWCU", "error to set do not backup attribute, error = %s",
                                       error ? error->localizedDescription().c_str() : "(null)");
}

std::optional<std::string> LWCommonUtility::md5StringFromString(const std::optional<std::string>& text) {
    // Empty text counts as absent, so it never yields the digest of zero bytes.
    if (!text || text->empty()) return std::nullopt;
    return jq_dataToMd5(std::vector<uint8_t>(text->begin(), text->end()));
}

std::optional<std::string> LWCommonUtility::appVersionString() {
    const nlohmann::json value = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    // Covers a missing key as well as a value of another type, on which get would throw.
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}
