// One object-mapped request: runs its HTTP operation, parses the JSON answer,
// maps it to models through the first response descriptor that matches the
// status code and path, checks it with the validity test, and reports success
// (with the mapping result) or failure on the callback queue (main unless
// set). A body that is not JSON is an error, not an empty result.
//
// Its log line (level 3) names the method, scheme, host and path, the status
// and the time taken; never headers, bodies or query strings.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Network/PXHTTPRequestOperation.h"

// Method bits: GET 1, POST 2, PUT 4, DELETE 8, HEAD 16, PATCH 32, OPTIONS 64.
using PXRequestMethod = unsigned;
inline constexpr PXRequestMethod PXRequestMethodAny = 127;
PXRequestMethod PXRequestMethodFromString(const std::string& method);

// A model class as routes and descriptors name it: whether an object is of
// the class (exactly, or as a subclass).
struct PXObjectClass {
    std::string name;  // the class's type name, for comparison and messages
    std::function<bool(const LWHTTPModel&)> isKindOf;
    std::function<bool(const LWHTTPModel&)> isMemberOf;

    template <class M>
    static PXObjectClass of() {
        return {typeid(M).name(), [](const LWHTTPModel& o) { return dynamic_cast<const M*>(&o) != nullptr; },
                [](const LWHTTPModel& o) { return typeid(o) == typeid(M); }};
    }
    explicit operator bool() const { return static_cast<bool>(isKindOf); }
};

struct PXResponseDescriptor {
    PXRequestMethod method = PXRequestMethodAny;
    std::optional<std::string> pathPrefix;  // matches request paths that start with it
    std::optional<std::string> keyPath;     // where the models sit in the answer ("data", "data.items")
    std::set<long> statusCodes;             // empty: 200-299
    // Maps one JSON object to a model; nullptr (and the error) when it does not map.
    std::function<std::shared_ptr<LWHTTPModel>(const nlohmann::json& object, NSErrorPtr* error)> mapper;
    // The class the mapper makes; an operation's target object of that class
    // is mapped into instead of a new model.
    PXObjectClass objectClass;
    std::shared_ptr<NSURL> baseURL;  // set when a manager takes the descriptor

    bool matches(const NSURLRequest& request, long statusCode) const;
    bool operator==(const PXResponseDescriptor& other) const {
        return method == other.method && pathPrefix == other.pathPrefix && keyPath == other.keyPath &&
               statusCodes == other.statusCodes && objectClass.name == other.objectClass.name;
    }
    template <class M>
    static PXResponseDescriptor forModel(std::optional<std::string> keyPath = std::nullopt) {
        PXResponseDescriptor descriptor;
        descriptor.keyPath = std::move(keyPath);
        descriptor.objectClass = PXObjectClass::of<M>();
        descriptor.mapper = [](const nlohmann::json& object, NSErrorPtr* error) -> std::shared_ptr<LWHTTPModel> {
            return LWHTTPModel::modelWithDictionary<M>(object, error);
        };
        return descriptor;
    }
};

struct PXMappingResult {
    nlohmann::json json;
    std::vector<std::shared_ptr<LWHTTPModel>> array;
    template <class M>
    std::shared_ptr<M> firstObject() const {
        return array.empty() ? nullptr : std::dynamic_pointer_cast<M>(array.front());
    }
};

class PXObjectRequestOperation : public std::enable_shared_from_this<PXObjectRequestOperation> {
public:
    using Success = std::function<void(const std::shared_ptr<PXObjectRequestOperation>&, const PXMappingResult&)>;
    using Failure = std::function<void(const std::shared_ptr<PXObjectRequestOperation>&, const NSErrorPtr&)>;
    using ValidResultBlock = std::function<bool(const PXObjectRequestOperation&)>;

    static std::shared_ptr<PXObjectRequestOperation> create(PXHTTPRequestOperationPtr httpRequestOperation,
                                                            std::vector<PXResponseDescriptor> responseDescriptors);

    void setCompletionBlockWithSuccess(Success success, Failure failure);
    // An operation reports once: its callbacks (and what they hold) are
    // released after they ran.
    void clearCompletionBlocks() {
        success_ = nullptr;
        failure_ = nullptr;
    }
    ValidResultBlock validResultBlock;
    // The object the answer is mapped into when a descriptor maps its class.
    std::shared_ptr<LWHTTPModel> targetObject;
    // "routing" and "query" values of the request that made this operation.
    nlohmann::json mappingMetadata;
    dispatch_queue_t successCallbackQueue;  // nullptr: main
    dispatch_queue_t failureCallbackQueue;  // nullptr: main

    void start();
    void cancel();
    bool isStarted() const { return started_; }
    bool isFinished() const { return finished_; }
    // Told of the outcome after the callbacks (at once when already finished);
    // on the callback queue.
    void addCompletionObserver(std::function<void(const NSErrorPtr&)> observer);
    const PXHTTPRequestOperationPtr& HTTPRequestOperation() const { return httpRequestOperation_; }
    const std::optional<PXMappingResult>& mappingResult() const { return mappingResult_; }
    const std::vector<PXResponseDescriptor>& responseDescriptors() const { return responseDescriptors_; }
    NSErrorPtr error() const { return error_; }

private:
    PXObjectRequestOperation() = default;
    void finish(NSErrorPtr error);
    NSErrorPtr map(const std::optional<NSData>& body);

    PXHTTPRequestOperationPtr httpRequestOperation_;
    std::vector<PXResponseDescriptor> responseDescriptors_;
    Success success_;
    Failure failure_;
    std::mutex observersMutex_;
    std::vector<std::function<void(const NSErrorPtr&)>> observers_;
    void notifyObservers();
    bool delivered_ = false;
    std::optional<PXMappingResult> mappingResult_;
    NSErrorPtr error_;
    bool started_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point startTime_;
};

using PXObjectRequestOperationPtr = std::shared_ptr<PXObjectRequestOperation>;
