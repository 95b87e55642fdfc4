/*
 * Maps a request type name to the factory of the operation that carries it, in one list shared by
 * the whole process. Registrations are appended and a lookup walks the list from its end, so a
 * later entry shadows an earlier one without erasing it. The calls that register, unregister and
 * look up hold the mutex while they touch the list.
 */
#include "LWNetworking/Network/PXRequestTypeOperation.h"

#include <strings.h>

#include "LWNetworking/Network/PXURLSessionOperation.h"

bool PXRequestTypeOperationRegistration::matchesRequestType(const std::string& type) const {
    return type.size() == requestType.size() && ::strcasecmp(type.c_str(), requestType.c_str()) == 0;
}

PXOperationClass PXRequestTypeOperation::urlSessionOperationClass() {
    return {"PXURLSessionOperation", [](LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL) {
                return PXHTTPRequestOperationProtocolPtr(
                    PXURLSessionOperation::create(std::move(request), std::move(baseURL)));
            }};
}

PXRequestTypeOperation::PXRequestTypeOperation() { addRegistrationsForKnownRequestTypes(); }

PXRequestTypeOperation& PXRequestTypeOperation::sharedInstance() {
    // Allocated once and never deleted, so the registry stays usable while other statics are being
    // destroyed.
    static PXRequestTypeOperation* instance = new PXRequestTypeOperation();
    return *instance;
}

// Runs from the constructor, so the built-in entry is the oldest and a later one for PXHTTPRequest
// takes precedence.
void PXRequestTypeOperation::addRegistrationsForKnownRequestTypes() {
    std::lock_guard lock(mutex_);
    registrations_.push_back({"PXHTTPRequest", urlSessionOperationClass()});
}

void PXRequestTypeOperation::registerClass(PXOperationClass operationClass, const std::string& requestType) {
    auto& registry = sharedInstance();
    std::lock_guard lock(registry.mutex_);
    registry.registrations_.push_back({requestType, std::move(operationClass)});
}

// Compares the class name exactly, case included, and removes its registrations under every
// request type.
void PXRequestTypeOperation::unregisterClass(const std::string& className) {
    auto& registry = sharedInstance();
    std::lock_guard lock(registry.mutex_);
    std::erase_if(registry.registrations_,
                  [&](const auto& registration) { return registration.requestOperationClass.name == className; });
}

// Returns a copy, so the caller can run the factory after the mutex is released.
std::optional<PXOperationClass> PXRequestTypeOperation::operationForRequestType(const std::string& requestType) {
    auto& registry = sharedInstance();
    std::lock_guard lock(registry.mutex_);
    for (auto it = registry.registrations_.rbegin(); it != registry.registrations_.rend(); ++it)
        if (it->matchesRequestType(requestType)) return it->requestOperationClass;
    return std::nullopt;
}

std::set<std::string> PXRequestTypeOperation::registeredRequestTypes() {
    auto& registry = sharedInstance();
    std::lock_guard lock(registry.mutex_);
    std::set<std::string> types;
    for (const auto& registration : registry.registrations_) types.insert(registration.requestType);
    return types;
}
