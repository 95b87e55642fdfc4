/*
 * Turns a slash-separated path into a class name and a selector, creates a new instance of that
 * class and calls the method on it. Both call overloads go through validateServiceCall, which runs
 * their lambda synchronously once the class and selector are found. Services called with a
 * callback stay in services_ until the wrapped block runs. Separately, a registry maps protocol
 * names to class names, which archiveService turns into objects on demand.
 */
#include "JQRouter/JQOpenService.h"

#include <algorithm>
#include <cctype>

#include "Foundation/NSString.h"

namespace {

// Leading, trailing and doubled slashes yield no part: "/pay//order/" gives "pay" and "order".
std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

using PlainMethod = id(const nlohmann::json&);
using BoolCallbackMethod = bool(const nlohmann::json&, JQOpenServiceBlock);
using VoidCallbackMethod = void(const nlohmann::json&, JQOpenServiceBlock);

}  // namespace

JQOpenService& JQOpenService::instance() {
    // Never deleted, so the object remains usable while other statics are destroyed at exit.
    static JQOpenService* const shared = new JQOpenService();
    return *shared;
}

void JQOpenService::registerService(const std::string& protocol, objc::Class* implClass) {
    if (protocol.empty() || !implClass || implClass->name().empty()) return;
    if (!implClass->conformsToProtocol(protocol)) return;
    std::lock_guard lock(mutex_);
    // A later registration for the same protocol replaces the earlier one.
    registry_[protocol] = implClass->name();
}

id JQOpenService::archiveService(const std::string& protocol) const {
    std::string name;
    {
        // The name is copied out so that the lock is not held while the class's own code supplies
        // the object.
        std::lock_guard lock(mutex_);
        auto it = registry_.find(protocol);
        if (it == registry_.end()) return nullptr;
        name = it->second;
    }
    objc::Class* cls = objc::lookUpClass(name);
    if (!cls) return nullptr;
    // A class method "instance" of type id() supplies the object; without one, each call creates a
    // new object.
    if (const objc::IMP shared = cls->classMethod("instance")) {
        if (const auto* fn = shared.target<id(), objc::Class*>()) return (*fn)(cls);
    }
    return cls->createInstance();
}

// The last part is the method and stays out of the class name: "jq/user/profile/open" gives
// "JQUserProfileOpenService". Fewer than two parts give an empty name, which validateServiceCall
// rejects.
std::string JQOpenService::serviceClassFromString(const std::string& path) {
    const auto parts = pathParts(path);
    if (parts.size() < 2) return {};
    std::string name = NSStringUppercase(parts.front());
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        std::string part = parts[i];
        // pathParts yields no empty part, so index 0 exists. The cast matters because toupper is
        // undefined for negative char values.
        part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
        name += part;
    }
    return name + "OpenService";
}

// For "jq/user/open" this gives "open:", or "open:callbackBlock:" with a callback.
SEL JQOpenService::selectorFromString(const std::string& path, bool hasCallBack) {
    const auto parts = pathParts(path);
    if (parts.size() < 2) return {};
    return parts.back() + (hasCallBack ? ":callbackBlock:" : ":");
}

bool JQOpenService::validateServiceCall(const std::string& path, bool hasCallBack,
                                        const std::function<void(const id& service, const SEL& sel)>& completion) {
    const std::string className = serviceClassFromString(path);
    const SEL sel = selectorFromString(path, hasCallBack);
    if (className.empty() || sel.empty()) return false;
    objc::Class* cls = objc::lookUpClass(className);
    if (!cls) return false;
    id service = cls->createInstance();
    if (!service || !service->respondsToSelector(sel)) return false;
    if (completion) completion(service, sel);
    return true;
}

JQOpenServiceBlock JQOpenService::callbackBlock(JQOpenServiceBlock block, const id& service) {
    // Held weakly, so a service that stores this block does not keep itself alive through it.
    std::weak_ptr<NSObject> weak = service;
    return [block = std::move(block), weak](const id& result, const id& error) {
        auto& services = instance().services_;
        if (auto kept = weak.lock()) {
            // The entry goes before the caller's block runs, so by then the service may already be
            // destroyed.
            if (auto it = std::find(services.begin(), services.end(), kept); it != services.end()) services.erase(it);
        }
        if (block) block(result, error);
    };
}

id JQOpenService::call(const std::string& path, const nlohmann::json& params) {
    id answer;
    validateServiceCall(path, false, [&](const id& service, const SEL& sel) {
        const objc::IMP imp = service->isa()->instanceMethod(sel);
        // Only a method that answers an object is performed.
        if (const auto* fn = imp.target<PlainMethod>()) answer = (*fn)(service.get(), params);
    });
    return answer;
}

bool JQOpenService::call(const std::string& path, const nlohmann::json& params, JQOpenServiceBlock block) {
    bool answer = false;
    validateServiceCall(path, true, [&](const id& service, const SEL& sel) {
        const objc::IMP imp = service->isa()->instanceMethod(sel);
        const auto* boolean = imp.target<BoolCallbackMethod>();
        const auto* plain = imp.target<VoidCallbackMethod>();
        // Leaving before the push keeps out a service whose callback would never come. The push in
        // turn precedes the call, since a method may run its callback at once and the erase must
        // find the entry.
        if (!boolean && !plain) return;
        // Kept alive until its callback has run.
        instance().services_.push_back(service);
        JQOpenServiceBlock wrapped = callbackBlock(std::move(block), service);
        // Only the bool form sets the answer; after a void method the caller gets false although
        // the call was made.
        if (boolean) answer = (*boolean)(service.get(), params, std::move(wrapped));
        else (*plain)(service.get(), params, std::move(wrapped));
    });
    return answer;
}
