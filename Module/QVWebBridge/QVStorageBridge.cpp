/*
 * Gives pages a small key and value store kept in one file, which all three handlers reach through
 * a QVFileMnager made for the call. Keys and values are read as text. Code 501 means a bad key or
 * value from the page, 500 a failed file operation.
 */
#include "QVWebBridge/QVStorageBridge.h"

#include "QVFoundation/NSDictionary+QVSafeValue.h"
#include "QVStorage/QVFileMnager.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVStorageBridge, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, QVStorageBridge, setStorage);
    JQ_NATIVE_HANDLER(cls, QVStorageBridge, getStorage);
    JQ_NATIVE_HANDLER(cls, QVStorageBridge, removeStorage);
});

namespace {
const char* const kKeyMissing = "key不存在";
}

void QVStorageBridge::setStorage(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return;
    const std::string key = qv_safeStringValueForkey(data, "key");
    if (key.empty()) return QVBridgeAnswer(callback, QVBridgeReply(501, kKeyMissing));
    const std::string value = qv_safeStringValueForkey(data, "value");
    // An empty value is refused like a missing one, so a page clears an entry with removeStorage
    // and not by storing an empty text.
    if (value.empty()) return QVBridgeAnswer(callback, QVBridgeReply(501, "value为String类型"));
    QVFileMnager files(kQVWebStorageDocument);
    // For key "a" and value "1" this passes {"a": "1"}. The file is not read here first, so what
    // happens to its other keys rests with saveDictInfoWithFileName.
    bool saved = files.saveDictInfoWithFileName(kQVWebStorageFile, nlohmann::json{{key, value}});
    QVBridgeAnswer(callback, saved ? QVBridgeReply(200) : QVBridgeReply(500, "存储失败"));
}

void QVStorageBridge::getStorage(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return;
    const std::string key = qv_safeStringValueForkey(data, "key");
    if (key.empty()) return QVBridgeAnswer(callback, QVBridgeReply(501, kKeyMissing));
    QVFileMnager files(kQVWebStorageDocument);
    auto stored = files.readFileDictContentWithFileName(kQVWebStorageFile);
    // Only a file that cannot be read as an object is a failure; past this point the reply is 200
    // whatever the lookup of the key gives.
    if (!stored || !stored->is_object()) return QVBridgeAnswer(callback, QVBridgeReply(500, "获取失败"));
    nlohmann::json reply = QVBridgeReply(200, "");
    reply["value"] = qv_safeStringValueForkey(*stored, key);
    QVBridgeAnswer(callback, reply);
}

void QVStorageBridge::removeStorage(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return;
    const std::string key = qv_safeStringValueForkey(data, "key");
    if (key.empty()) return QVBridgeAnswer(callback, QVBridgeReply(501, kKeyMissing));
    QVFileMnager files(kQVWebStorageDocument);
    bool removed = files.deleteDictInfoWithKey(key, kQVWebStorageFile);
    QVBridgeAnswer(callback, removed ? QVBridgeReply(200) : QVBridgeReply(500, "删除失败"));
}
