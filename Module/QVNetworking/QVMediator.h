// The process-wide registry through which modules find each other's services
// without linking each other's classes. A service registers under the name of
// the protocol it adopts; a caller looks the name up when it needs the
// service, tests respondsToSelector and sends the method.
//
// Services are held weakly: the registry never keeps one alive, and a lookup
// after the service has been released answers nil.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Runtime/Runtime.h"

class QVMediator : public NSObject {
    OBJC_CLASS(QVMediator, NSObject)
public:
    // Keys held strongly, services weakly. An entry whose service has been
    // released may stay; it answers nil like a missing one.
    using ProtocolTable = std::map<std::string, std::weak_ptr<NSObject>>;

    static std::shared_ptr<QVMediator> sharedInstance();

    QVMediator() = default;

    // The protocol name is any value: a string (std::string, const char*,
    // std::string_view, or an engaged std::optional<std::string>) is the key
    // as it is, the empty one included; anything else (nil, an empty
    // optional, a number, an object) is the empty key. So nil, a non-string
    // and "" all name one entry.
    //
    // A nil service is ignored: registering nil never clears an entry.
    void registerService(const id& service, const std::any& protocolName);
    id serviceForProtocol(const std::any& protocolName) const;
    void removeServiceForProtocol(const std::any& protocolName);

    // A copy of the table as it stands.
    ProtocolTable protocols() const;

    // The key a protocol-name argument stands for.
    static std::string keyForProtocolName(const std::any& protocolName);

private:
    mutable std::recursive_mutex lock_;
    ProtocolTable protocols_;
};
