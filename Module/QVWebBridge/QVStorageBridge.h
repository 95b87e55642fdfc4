// Pages' small persistent store: text values under text keys in the file
// "QVWebInfo" of the document folder "QVWebLocal", shared by every page and
// member of the device.
#pragma once

#include "NRPC/JQNativeModule.h"

inline const std::string kQVWebStorageDocument = "QVWebLocal";
inline const std::string kQVWebStorageFile = "QVWebInfo";

class QVStorageBridge : public JQNativeModule {
    OBJC_CLASS(QVStorageBridge, JQNativeModule)
public:
    void setStorage(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void getStorage(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void removeStorage(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};
