/*
 * Turns a loosely typed protocol name into a string key and uses it to store, find or erase a weak
 * reference in one table. Registration, lookup and removal share the key function, so a name given
 * as const char* finds what a std::string registered. Each works out its key before taking the
 * lock, which then covers only the table access.
 */
#include "QVNetworking/QVMediator.h"

#include <optional>
#include <string_view>

std::shared_ptr<QVMediator> QVMediator::sharedInstance() {
    // Created once and never released.
    static const std::shared_ptr<QVMediator> instance = std::make_shared<QVMediator>();
    return instance;
}

std::string QVMediator::keyForProtocolName(const std::any& protocolName) {
    if (const auto* s = std::any_cast<std::string>(&protocolName)) return *s;
    if (const auto* s = std::any_cast<const char*>(&protocolName)) return *s ? std::string(*s) : std::string();
    if (const auto* s = std::any_cast<char*>(&protocolName)) return *s ? std::string(*s) : std::string();
    if (const auto* s = std::any_cast<std::string_view>(&protocolName)) return std::string(*s);
    if (const auto* s = std::any_cast<std::optional<std::string>>(&protocolName)) return s->value_or(std::string());
    return std::string();
}

void QVMediator::registerService(const id& service, const std::any& protocolName) {
    if (!service) return;
    const std::string key = keyForProtocolName(protocolName);
    std::lock_guard guard(lock_);
    // Assignment replaces an earlier service under the same key, so the last registration wins.
    protocols_[key] = service;
}

id QVMediator::serviceForProtocol(const std::any& protocolName) const {
    const std::string key = keyForProtocolName(protocolName);
    std::lock_guard guard(lock_);
    const auto it = protocols_.find(key);
    // lock() hands out a strong reference, so the service cannot be released while the caller
    // holds the result.
    return it == protocols_.end() ? nullptr : it->second.lock();
}

void QVMediator::removeServiceForProtocol(const std::any& protocolName) {
    const std::string key = keyForProtocolName(protocolName);
    std::lock_guard guard(lock_);
    protocols_.erase(key);
}

QVMediator::ProtocolTable QVMediator::protocols() const {
    std::lock_guard guard(lock_);
    return protocols_;
}
