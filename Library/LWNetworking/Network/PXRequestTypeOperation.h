// The registry from request type names (a request's px_requestTypeName) to
// the inner operation that carries the request. Type names compare without
// regard to case; the newest registration of a type wins, and unregistering
// it brings the earlier one back. "PXHTTPRequest" is built in.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LWNetworking/Network/PXHTTPRequestOperationProtocol.h"

using PXOperationFactory =
    std::function<PXHTTPRequestOperationProtocolPtr(LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL)>;

// An inner operation class: its name and how to make one.
struct PXOperationClass {
    std::string name;
    PXOperationFactory factory;
};

struct PXRequestTypeOperationRegistration {
    std::string requestType;
    PXOperationClass requestOperationClass;
    bool matchesRequestType(const std::string& type) const;
};

class PXRequestTypeOperation {
public:
    static PXRequestTypeOperation& sharedInstance();

    static void registerClass(PXOperationClass operationClass, const std::string& requestType);
    static void unregisterClass(const std::string& className);
    static std::optional<PXOperationClass> operationForRequestType(const std::string& requestType);
    static std::set<std::string> registeredRequestTypes();

    void addRegistrationsForKnownRequestTypes();
    static PXOperationClass urlSessionOperationClass();

private:
    PXRequestTypeOperation();
    mutable std::mutex mutex_;
    std::vector<PXRequestTypeOperationRegistration> registrations_;
};
