/*
 * Passes page log entries to the system log and page errors to Bugly. A log entry also goes to a
 * debug class when the runtime finds one by name, so this code needs no link to that class.
 */
#include "QVWebBridge/QVLoggerBridge.h"

#include "Foundation/NSLog.h"
#include "Foundation/NSString.h"
#include "Kits/Bugly/Bugly.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVLoggerBridge, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, QVLoggerBridge, nativeLog);
    JQ_NATIVE_HANDLER(cls, QVLoggerBridge, errorReport);
});

void QVLoggerBridge::nativeLog(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return QVBridgeAnswer(callback, QVBridgeReply(500, "打印失败！"));
    bool success = QVBridgeInteger(data, "success").value_or(0) != 0;
    // When the field also reads as text, the text decides, so "true" counts as success although it
    // is no number.
    if (auto text = QVBridgeText(data, "success")) success = NSStringBoolValue(*text);
    // A debug build may provide a receiver for these logs; the app has none.
    objc::Class* debug = objc::lookUpClass("QVWebLocalDebug");
    if (debug && debug->respondsToSelector("logDebugDictionary:")) {
        nlohmann::json entry = {{"success", success}};
        if (data.contains("stageName")) entry["stageName"] = data["stageName"];
        if (data.contains("desc")) entry["desc"] = data["desc"];
        objc::sendClass<void(const nlohmann::json&)>(debug, "logDebugDictionary:", entry);
    }
    // The replace handler substitutes invalid UTF-8; the default one would throw out of dump.
    NSLog("QVLoggerBridge nativeLog : %s", data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

void QVLoggerBridge::errorReport(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    auto message = QVBridgeText(data, "msg");
    if (!message) return QVBridgeAnswer(callback, QVBridgeReply(500, "上报失败！"));
    // The page's message becomes the error's domain, and the code is the same for every report.
    Bugly::reportError(NSError::errorWithDomain(*message, 1024));
    QVBridgeAnswer(callback, QVBridgeReply(200));
}
