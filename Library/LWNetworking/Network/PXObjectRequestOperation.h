// One object-mapped request: runs its HTTP operation, reads the answer with
// the serialization its type has in PXMIMETypeSerialization (JSON for an
// answer without a registered type), maps it to models through the first
// response descriptor that matches the status code and path, checks it with
// the validity test, and reports success (with the mapping result) or failure
// on the callback queue (main unless set). A body its serialization cannot
// read is an error, not an empty result; so is an answer in which the
// matching descriptors find nothing to map, except for a DELETE.
//
// It posts "PXObjectRequestOperationDidStartNotification" when it starts and
// "PXObjectRequestOperationDidFinishNotification" when it finishes (object:
// the operation; the finish notification's user info holds the three moments
// "reqeustStartedAt", "mappingStartedAt" and "mappingFinishedAt", each a
// double of seconds since 1970, or an empty value when the moment never
// came). PXObjectRequestOperationLogger turns them into the summary line and
// the tracing metric.
//
// A cancel before the start (for instance while the operation waits in its
// manager's queue) is kept: the start then sends nothing and reports the
// cancellation (code 2 of the mapping error domain).
//
// The transport takes only the content types registered with
// PXMIMETypeSerialization when the operation is made (any other fails there)
// and reports to the shared concurrent queue (dispatchQueue,
// "org.zephrin.network.object-request-operation-queue"), where a failed
// transfer finishes the operation. Answers are parsed, mapped and tested on
// one process-wide serial queue (responseMappingQueue), one at a time and
// never on the main thread, while the transfers of different operations run
// side by side. An operation whose transport is cache-aware lets its answer
// be stored only once it has mapped and passed the validity test.
//
// The callbacks given to setCompletionBlockWithSuccess are the ones the
// outcome goes to, even when clearCompletionBlocks ran in between; they are
// released once they ran.
//
// Subclasses are made with create<Subclass>() (a copy is of the same class)
// and may override willFinish, which runs once the outcome is set and before
// the finish notification. Registered with a manager
// (PXObjectManager::registerRequestOperationClass), a subclass runs the
// requests its canProcessRequest takes.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Network/PXHTTPRequestOperation.h"

// Method bits: GET 1, POST 2, PUT 4, DELETE 8, HEAD 16, PATCH 32, OPTIONS 64.
using PXRequestMethod = unsigned;
inline const char* const PXObjectRequestOperationDidStartNotification = "PXObjectRequestOperationDidStartNotification";
inline const char* const PXObjectRequestOperationDidFinishNotification =
    "PXObjectRequestOperationDidFinishNotification";
// The domain of the errors an object request operation makes itself.
inline const std::string PXMappingErrorDomain = "org.zephrin.Zephrin.ErrorDomain";
inline constexpr long PXOperationCancelledError = 2;
// Descriptors matched the answer but found nothing at their key paths (or
// no body): a failure, except for a DELETE, which succeeds with what there is.
inline constexpr long PXMappingErrorNotFound = 1001;
inline constexpr long PXMappingErrorFromMappingResult = 1004;
// The user info key of a 1004 error: the mapped objects that failed the
// validity test (std::vector<std::shared_ptr<LWHTTPModel>>).
inline const char* const PXMappingErrorObjectsKey = "PXMappingErrorObjectsKey";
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

// How one answer object becomes a model: the class made and its mapper.
struct PXObjectMapping {
    PXObjectClass objectClass;
    std::function<std::shared_ptr<LWHTTPModel>(const nlohmann::json& object, NSErrorPtr* error)> mapper;

    template <class M>
    static PXObjectMapping forModel() {
        return {PXObjectClass::of<M>(),
                [](const nlohmann::json& object, NSErrorPtr* error) -> std::shared_ptr<LWHTTPModel> {
                    return LWHTTPModel::modelWithDictionary<M>(object, error);
                }};
    }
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

class PXObjectRequestOperation : public NSObject {
public:
    using Success = std::function<void(const std::shared_ptr<PXObjectRequestOperation>&, const PXMappingResult&)>;
    using Failure = std::function<void(const std::shared_ptr<PXObjectRequestOperation>&, const NSErrorPtr&)>;
    using ValidResultBlock = std::function<bool(const PXObjectRequestOperation&)>;

    template <class Operation = PXObjectRequestOperation>
    static std::shared_ptr<Operation> create(PXHTTPRequestOperationPtr httpRequestOperation,
                                             std::vector<PXResponseDescriptor> responseDescriptors) {
        static_assert(std::is_base_of_v<PXObjectRequestOperation, Operation>);
        std::shared_ptr<Operation> operation(new Operation());
        static_cast<PXObjectRequestOperation&>(*operation)
            .setUp(std::move(httpRequestOperation), std::move(responseDescriptors),
                   [](PXHTTPRequestOperationPtr http, std::vector<PXResponseDescriptor> descriptors) {
                       return std::shared_ptr<PXObjectRequestOperation>(
                           create<Operation>(std::move(http), std::move(descriptors)));
                   });
        return operation;
    }
    // Every request; a subclass may take fewer.
    static bool canProcessRequest(const LWURLRequest&) { return true; }

    // Stores the callbacks (successBlock, failureBlock) and installs the
    // delivery of the outcome, which keeps its own copies of them.
    void setCompletionBlockWithSuccess(Success success, Failure failure);
    // Drops the stored callbacks; a delivery installed before still reports.
    void clearCompletionBlocks();
    Success successBlock() const;
    Failure failureBlock() const;
    // The two shared queues: the serial one every answer is mapped on, and
    // the concurrent one of the operations' own work.
    static dispatch_queue_t responseMappingQueue();
    static dispatch_queue_t dispatchQueue();
    std::string description() const override;
    ValidResultBlock validResultBlock;
    // The object the answer is mapped into when a descriptor maps its class.
    std::shared_ptr<LWHTTPModel> targetObject;
    // "routing" and "query" values of the request that made this operation.
    nlohmann::json mappingMetadata;
    dispatch_queue_t successCallbackQueue;  // nullptr: main
    dispatch_queue_t failureCallbackQueue;  // nullptr: main

    // Rewrites the parsed answer before it is mapped; used by one run, then
    // dropped.
    using WillMapDeserializedResponseBlock = std::function<nlohmann::json(const nlohmann::json&)>;
    void setWillMapDeserializedResponseBlock(WillMapDeserializedResponseBlock block);

    // An operation of the same kind over a copy of the HTTP operation, with
    // the descriptors, target object, metadata, callback queues, rewrite
    // block and callbacks; without the validity test or any outcome.
    std::shared_ptr<PXObjectRequestOperation> copy() const;
    // Reports a given outcome without running: the failure callback with the
    // error, else the success callback with the result (empty when none).
    void finishWithoutStarting(std::optional<PXMappingResult> result, NSErrorPtr error);

    void start();
    void cancel();
    bool isStarted() const { return started_; }
    bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const { return started_ && !finished_; }
    // Set once by the manager that queues the operation; false when it was
    // queued already.
    bool markEnqueued() { return !enqueued_.exchange(true); }
    bool isEnqueued() const { return enqueued_; }
    // The answer as JSON, as the mapping saw it (null before, or for no body).
    const nlohmann::json& responseObject() const { return responseMapped_ ? mappingResult_->json : responseObject_; }
    // The three moments, seconds since 1970.
    std::optional<double> reqeustDidStartDate() const { return reqeustDidStartDate_; }
    std::optional<double> mappingDidStartDate() const { return mappingDidStartDate_; }
    std::optional<double> mappingDidFinishDate() const { return mappingDidFinishDate_; }
    // Told of the outcome after the callbacks (at once when already finished);
    // on the callback queue.
    void addCompletionObserver(std::function<void(const NSErrorPtr&)> observer);
    const PXHTTPRequestOperationPtr& HTTPRequestOperation() const { return httpRequestOperation_; }
    const std::optional<PXMappingResult>& mappingResult() const { return mappingResult_; }
    const std::vector<PXResponseDescriptor>& responseDescriptors() const { return responseDescriptors_; }
    NSErrorPtr error() const { return error_; }

protected:
    PXObjectRequestOperation() = default;
    // Runs once per run when the outcome is set (error(), mappingResult()),
    // before the finish notification and the callbacks; on the operation's
    // queue. Does nothing here.
    virtual void willFinish() {}

private:
    friend class PXObjectRequestOperationLogger;
    using Factory = std::function<std::shared_ptr<PXObjectRequestOperation>(PXHTTPRequestOperationPtr,
                                                                            std::vector<PXResponseDescriptor>)>;
    void setUp(PXHTTPRequestOperationPtr httpRequestOperation, std::vector<PXResponseDescriptor> responseDescriptors,
               Factory sameClass);
    void finish(NSErrorPtr error);
    NSErrorPtr map(const std::optional<NSData>& body);

    PXHTTPRequestOperationPtr httpRequestOperation_;
    std::vector<PXResponseDescriptor> responseDescriptors_;
    Factory sameClass_;  // makes an operation of this one's class (copy)
    // The operation itself from its start until its outcome was delivered:
    // what keeps it alive while its request is out. The HTTP operation's
    // blocks hold it weakly, so once delivered nothing holds it in a cycle.
    std::mutex inFlightMutex_;
    std::shared_ptr<PXObjectRequestOperation> inFlight_;
    void endFlight();
    mutable std::mutex callbacksMutex_;
    Success success_;
    Failure failure_;
    // What the delivery calls: the callbacks as given to the last
    // setCompletionBlockWithSuccess, released once one of them ran.
    Success deliverSuccess_;
    Failure deliverFailure_;
    void mapAnswer();
    void dropMappingResult();
    std::mutex observersMutex_;
    std::vector<std::function<void(const NSErrorPtr&)>> observers_;
    void notifyObservers();
    bool delivered_ = false;
    std::optional<PXMappingResult> mappingResult_;
    NSErrorPtr error_;
    std::atomic<bool> started_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> enqueued_ = false;
    // The mapped answer's JSON is the mapping result's own (no copy);
    // responseObject_ holds it only once another result replaced that one.
    nlohmann::json responseObject_;
    bool responseMapped_ = false;
    std::optional<double> reqeustDidStartDate_, mappingDidStartDate_, mappingDidFinishDate_;
    std::atomic<double> loggerStartTime_ = 0;  // kept by the logger
    mutable std::mutex willMapMutex_;
    WillMapDeserializedResponseBlock willMapDeserializedResponseBlock_;
};

using PXObjectRequestOperationPtr = std::shared_ptr<PXObjectRequestOperation>;
