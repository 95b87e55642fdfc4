// Service calls by path: a registry of protocol name -> implementing class,
// and calls that name a service class and a method by a path such as
// "a/b/c" (class "ABOpenService", method "c:" or "c:callbackBlock:").
//
// Service methods are instance methods in the class's method table taking
// the parameters (JSON), and for calls with a callback the wrapped callback:
//   id(const nlohmann::json&)                          call(path, params)
//   bool(const nlohmann::json&, JQOpenServiceBlock)     call(path, params, block)
//   void(const nlohmann::json&, JQOpenServiceBlock)     (answers false)
// Main thread only, except the registry, which has its own lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// The callback a service calls once when it is done: (result, error).
using JQOpenServiceBlock = std::function<void(const id& result, const id& error)>;

class JQOpenService {
public:
    static JQOpenService& instance();

    // Remembers implClass for protocol when the class conforms to it and both
    // names are non-empty.
    void registerService(const std::string& protocol, objc::Class* implClass);
    // The registered class's shared instance when it answers the class
    // method "instance", else a new instance; nullptr when none is registered.
    id archiveService(const std::string& protocol) const;

    // Performs the path's method with params when it answers an object;
    // nullptr otherwise (no such class or method, another return type).
    static id call(const std::string& path, const nlohmann::json& params);
    // Performs the path's callback method with params and block. The
    // service instance is kept until its callback runs. Answers the method's
    // boolean result, false for another return type or when nothing answers.
    static bool call(const std::string& path, const nlohmann::json& params, JQOpenServiceBlock block);

    // "a/b/c" -> "ABOpenService": the first part upper-cased, each further
    // part but the last with its first letter upper-cased. Empty when the
    // path has fewer than two parts.
    static std::string serviceClassFromString(const std::string& path);
    // "c:" or, with a callback, "c:callbackBlock:"; empty for no method part.
    static SEL selectorFromString(const std::string& path, bool hasCallBack);
    // Resolves both, makes a fresh instance, and when it responds to the
    // selector hands instance and selector to completion and answers true.
    static bool validateServiceCall(const std::string& path, bool hasCallBack,
                                    const std::function<void(const id& service, const SEL& sel)>& completion);
    // The caller's block wrapped so that the service leaves the list of
    // services in flight first.
    static JQOpenServiceBlock callbackBlock(JQOpenServiceBlock block, const id& service);

    // Services waiting for their callback.
    size_t servicesInFlight() const { return services_.size(); }

private:
    JQOpenService() = default;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> registry_;  // protocol -> class name
    std::vector<id> services_;
};
