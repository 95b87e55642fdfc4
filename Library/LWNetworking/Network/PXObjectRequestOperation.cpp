/*
 * Runs one object-mapped request: a transport fetches the answer, the answer is parsed and turned
 * into models by the first response descriptor that finds something, and a single outcome goes to
 * the callbacks. Control passes from start() through the transport's completion on a concurrent
 * queue to mapAnswer() on a serial one, then through finish() to the caller's callback queue.
 * Failures and cancellations skip the remaining stages and go to finish() as well. The operation
 * holds a reference to itself from start() until its callback has run, so callers need not keep
 * it. Cancellation is only a flag that is checked between stages.
 */
#include "LWNetworking/Network/PXObjectRequestOperation.h"

#include <cstdio>

#include "Dispatch/KVClock.h"
#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/PXMIMETypeSerialization.h"
#include "LWNetworking/Network/PXObjectRequestOperationLogger.h"

// The comparison is exact, so "get" gives 0. A result of 0 shares no bit with any mask, so no
// descriptor matches such a request.
PXRequestMethod PXRequestMethodFromString(const std::string& method) {
    static const std::pair<const char*, PXRequestMethod> names[] = {
        {"GET", 1}, {"POST", 2}, {"PUT", 4}, {"DELETE", 8}, {"HEAD", 16}, {"PATCH", 32}, {"OPTIONS", 64}};
    for (const auto& [name, bit] : names)
        if (method == name) return bit;
    return 0;
}

// Method, status and path must all agree. With no status codes named, 200 to 299 count: 204 passes
// and 304 does not.
bool PXResponseDescriptor::matches(const NSURLRequest& request, long statusCode) const {
    if (!(method & PXRequestMethodFromString(request.HTTPMethod()))) return false;
    if (statusCodes.empty() ? (statusCode < 200 || statusCode > 299) : !statusCodes.count(statusCode)) return false;
    // Searching backwards from position 0 can only hit at the very start, which makes this a plain
    // text prefix test on the URL's whole path. A request without a URL fails any descriptor that
    // has a prefix.
    if (pathPrefix && (!request.URL() || request.URL()->path().rfind(*pathPrefix, 0) != 0)) return false;
    return true;
}

// Prepares the transport for mapping and has to run before start(). The factory is kept so that
// copy() can make an operation of the same class.
void PXObjectRequestOperation::setUp(PXHTTPRequestOperationPtr httpRequestOperation,
                                     std::vector<PXResponseDescriptor> responseDescriptors, Factory sameClass) {
    PXObjectRequestOperationLogger::sharedLogger();  // in place before the first request runs
    httpRequestOperation_ = std::move(httpRequestOperation);
    responseDescriptors_ = std::move(responseDescriptors);
    sameClass_ = std::move(sameClass);
    // When every descriptor names its status codes, the transport takes
    // exactly those (a 422 a descriptor maps is an answer, not a failure).
    // Otherwise it keeps its own set: accepting every status would hand an
    // error page to descriptors that map none of it, an empty success.
    std::set<long> codes;
    // Starts false without descriptors; otherwise the transport would be handed an empty set of
    // acceptable codes.
    bool everyNamesCodes = !responseDescriptors_.empty();
    for (const PXResponseDescriptor& descriptor : responseDescriptors_) {
        everyNamesCodes = everyNamesCodes && !descriptor.statusCodes.empty();
        codes.insert(descriptor.statusCodes.begin(), descriptor.statusCodes.end());
    }
    if (!httpRequestOperation_) return;
    // Descriptors for {200, 201} and {422} together make the transport accept 200, 201 and 422.
    if (everyNamesCodes) httpRequestOperation_->setAcceptableStatusCodes(std::move(codes));
    // Only an answer the registry can read is taken; any other type fails
    // at the transport.
    httpRequestOperation_->setAcceptableContentTypes(PXMIMETypeSerialization::registeredMIMETypes());
    // The transport reports here, never on the main thread; the outcome
    // then goes to the callback queues.
    httpRequestOperation_->setCompletionQueue(dispatchQueue());
}

// Each callback is stored twice: one pair can be read and cleared and is what copy() takes over,
// the other is reserved for finish() to deliver once.
void PXObjectRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure) {
    std::lock_guard lock(callbacksMutex_);
    success_ = success;
    failure_ = failure;
    deliverSuccess_ = std::move(success);
    deliverFailure_ = std::move(failure);
}

// Leaves the pair reserved for finish() untouched, so clearing while a request is running does not
// silence its outcome.
void PXObjectRequestOperation::clearCompletionBlocks() {
    std::lock_guard lock(callbacksMutex_);
    success_ = nullptr;
    failure_ = nullptr;
}

PXObjectRequestOperation::Success PXObjectRequestOperation::successBlock() const {
    std::lock_guard lock(callbacksMutex_);
    return success_;
}

PXObjectRequestOperation::Failure PXObjectRequestOperation::failureBlock() const {
    std::lock_guard lock(callbacksMutex_);
    return failure_;
}

// One serial queue for all operations: answers are mapped one at a time, and a slow mapper or
// rewrite block holds up every answer behind it.
dispatch_queue_t PXObjectRequestOperation::responseMappingQueue() {
    static const dispatch_queue_t queue =
        dispatch_queue_create("PXObjectRequestOperation Response Mapping Queue", DISPATCH_QUEUE_SERIAL);
    return queue;
}

dispatch_queue_t PXObjectRequestOperation::dispatchQueue() {
    static const dispatch_queue_t queue =
        dispatch_queue_create("org.zephrin.network.object-request-operation-queue", DISPATCH_QUEUE_CONCURRENT);
    return queue;
}

std::string PXObjectRequestOperation::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    // Finished operations are told apart by error_ alone, so one whose cancellation finish() saw
    // reads "Failed".
    const char* state = isExecuting() ? "Executing" : isFinished() ? (error_ ? "Failed" : "Successful") : "Ready";
    const auto& request = httpRequestOperation_->request();
    std::string text = "<PXObjectRequestOperation: " + std::string(address) + ", state: " + state +
                       ", isCancelled=" + (cancelled_ ? "YES" : "NO") +
                       ", request: " + (request ? lw_logDescription(*request) : "(null)") + ", response: ";
    if (auto response = httpRequestOperation_->response()) {
        char head[64];
        std::snprintf(head, sizeof head, "%p", static_cast<const void*>(response.get()));
        const auto data = httpRequestOperation_->responseData();
        text += "<NSHTTPURLResponse: " + std::string(head) + " statusCode=" + std::to_string(response->statusCode()) +
                " MIMEType=" + response->MIMEType() + " length=" + std::to_string(data ? data->size() : 0) + ">";
    } else {
        text += "(null)";
    }
    return text + ">";
}

namespace {

NSErrorPtr mappingError(long code, const std::string& text) {
    return NSError::errorWithDomain(LWNetworkingErrorDomain, code, {{NSLocalizedDescriptionKey, text}});
}

// Follows a dotted path through nested objects: "data.items" looks up "data", then "items" inside
// it. Gives nullptr when a key is missing or a step is not an object; arrays are not indexed. The
// pointer leads into root, so it is valid only while root lives unchanged.
const nlohmann::json* atKeyPath(const nlohmann::json& root, const std::string& keyPath) {
    const nlohmann::json* node = &root;
    size_t start = 0;
    while (start <= keyPath.size()) {
        const size_t dot = keyPath.find('.', start);
        const std::string key = keyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object() || !node->contains(key)) return nullptr;
        node = &(*node)[key];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return node;
}

}  // namespace

// Parses the body, lets the rewrite block change it, then maps it with the first descriptor that
// matches the request and has a value at its key path. Returns nullptr on success. A parse or
// model error returns before mappingResult_ is touched, while the not-found error comes after the
// result is stored.
NSErrorPtr PXObjectRequestOperation::map(const std::optional<NSData>& body) {
    PXMappingResult result;
    auto response = httpRequestOperation_->response();
    if (body && !body->empty()) {
        // Read as its type says; an answer without a registered type (a
        // stored or mock one) is read as JSON.
        auto serialization = PXMIMETypeSerialization::serializationForMIMEType(response ? response->MIMEType() : "");
        if (!serialization) serialization = PXMIMETypeSerialization::serializationForMIMEType(PXMIMETypeJSON);
        NSErrorPtr error;
        auto value = serialization ? serialization->objectFromData(*body, &error) : std::nullopt;
        if (!value) return error ? error : mappingError(-1016, "the answer is not JSON");
        result.json = std::move(*value);
    }
    WillMapDeserializedResponseBlock rewrite;
    {
        std::lock_guard lock(willMapMutex_);
        // Taken out under the lock but called after it is released, so the block may set a new one
        // without deadlock. It serves a single answer.
        rewrite = std::move(willMapDeserializedResponseBlock_);
        willMapDeserializedResponseBlock_ = nullptr;
    }
    // Runs before any key path is searched, and for an empty body too, so the block can supply the
    // JSON the descriptors then see.
    if (rewrite) result.json = rewrite(result.json);
    // Without a response the status counts as 200, which lets descriptors with default codes
    // match.
    const long status = response ? response->statusCode() : 200;
    bool matched = false, found = false;
    for (const PXResponseDescriptor& descriptor : responseDescriptors_) {
        if (!descriptor.mapper || !descriptor.matches(*httpRequestOperation_->request(), status)) continue;
        matched = true;
        const nlohmann::json* node = descriptor.keyPath ? atKeyPath(result.json, *descriptor.keyPath) : &result.json;
        // Nothing here for this descriptor, so the next one gets its turn. With descriptors for
        // "user" and "users", the body {"users": [...]} fails the first lookup and is mapped by
        // the second.
        if (!node || node->is_null()) continue;
        found = true;
        NSErrorPtr error;
        // An empty array still counts as found, so the answer succeeds with no models.
        if (node->is_array()) {
            // Elements that give no model are skipped; an object holding a
            // value its model cannot hold fails the answer.
            for (const auto& element : *node) {
                NSErrorPtr elementError;
                if (auto model = descriptor.mapper(element, &elementError))
                    result.array.push_back(model);
                else if (elementError && element.is_object())
                    return elementError;
            }
        } else if (targetObject && descriptor.objectClass && descriptor.objectClass.isKindOf(*targetObject)) {
            // Fills the caller's own object in place, on the mapping queue, instead of making a
            // new one. Only a single object gets here; arrays always produce models through the
            // mapper.
            if (!targetObject->modelSetWithDictionary(*node, &error))
                return error ? error : mappingError(-1016, "the answer does not map");
            result.array.push_back(targetObject);
        } else if (auto model = descriptor.mapper(*node, &error)) {
            result.array.push_back(model);
        } else {
            return error ? error : mappingError(-1016, "the answer does not map");
        }
        break;
    }
    // Stored before the not-found check because a DELETE turns that error into success and then
    // delivers this result, and a failed request still keeps its parsed JSON.
    mappingResult_ = std::move(result);
    responseMapped_ = true;
    // When no descriptor matched the request at all, this is no error: the result just holds no
    // models.
    if (matched && !found)
        return NSError::errorWithDomain(
            PXMappingErrorDomain, PXMappingErrorNotFound,
            {{NSLocalizedDescriptionKey, "No mappable object representations were found at the key paths searched."}});
    return nullptr;
}

void PXObjectRequestOperation::start() {
    // The atomic exchange lets one caller through; a second start() does nothing, even from
    // another thread.
    if (started_.exchange(true)) return;
    auto self = self_as<PXObjectRequestOperation>();
    NSNotificationCenter::defaultCenter()->postNotificationName(PXObjectRequestOperationDidStartNotification, self);
    // Cancelled before starting: the transport never runs, yet the start and finish notifications
    // and the failure callback still come.
    if (cancelled_) {
        finish(NSError::errorWithDomain(PXMappingErrorDomain, PXOperationCancelledError));
        return;
    }
    {
        std::lock_guard lock(inFlightMutex_);
        // A deliberate reference to itself that keeps the operation alive while nobody else holds
        // it; endFlight() breaks it.
        inFlight_ = self;
    }
    // An answer that does not map must not be served again from the cache.
    if (auto cacheAware = std::dynamic_pointer_cast<LWHTTPRequestOperation>(httpRequestOperation_))
        cacheAware->holdCacheStoreUntilMapped();
    // The transport belongs to this operation, so strong captures in its callbacks would form a
    // cycle.
    std::weak_ptr<PXObjectRequestOperation> weak = self;
    httpRequestOperation_->setCompletionBlockWithSuccess(
        [weak](const PXHTTPRequestOperationPtr&, const std::optional<NSData>&) {
            auto self = weak.lock();
            if (!self) return;
            if (self->cancelled_) {
                self->finish(NSError::errorWithDomain(PXMappingErrorDomain, PXOperationCancelledError));
                return;
            }
            // Taken before queueing, so the measured mapping time includes the wait behind other
            // answers.
            self->mappingDidStartDate_ = KVClock::wallNow();
            dispatch_async(responseMappingQueue(), [self] { self->mapAnswer(); });
        },
        [weak](const PXHTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (auto self = weak.lock()) self->finish(error);
        });
    // Set before the transport starts, since its answer may arrive on another thread at once.
    reqeustDidStartDate_ = KVClock::wallNow();
    httpRequestOperation_->start();
}

// Discards the models of a failed mapping but keeps the JSON. Does nothing to the response object
// if map() failed before storing a result.
void PXObjectRequestOperation::dropMappingResult() {
    if (responseMapped_) {
        responseObject_ = std::move(mappingResult_->json);  // the parsed answer stays the response object
        responseMapped_ = false;
    }
    mappingResult_.reset();
}

void PXObjectRequestOperation::mapAnswer() {
    // Checked again because the operation may have been cancelled while waiting in the serial
    // queue.
    if (cancelled_) {
        finish(NSError::errorWithDomain(PXMappingErrorDomain, PXOperationCancelledError));
        return;
    }
    const auto& http = httpRequestOperation_;
    NSErrorPtr error = map(http->responseData());
    if (error && error->domain == PXMappingErrorDomain && error->code == PXMappingErrorNotFound &&
        http->request()->HTTPMethod() == "DELETE") {
        // A deletion is often answered with nothing (or nothing the
        // descriptors know): that is its success, with whatever was mapped.
        error = nullptr;
    }
    if (error) {
        // Any other request has failed to bring its objects; the mapping
        // never finished.
        dropMappingResult();
        finish(error);
        return;
    }
    // The block can reject a result that mapped properly. The request then fails, with the models'
    // JSON as the error text and the models themselves under PXMappingErrorObjectsKey.
    if (validResultBlock && !validResultBlock(*this)) {
        std::string described;
        for (const auto& model : mappingResult_->array) {
            if (!described.empty()) described += ", ";
            described += model->modelToJSONString().value_or("");
        }
        if (described.empty())
            described = "Expected mapping result to contain at least one object to construct an error";
        LWN_LOG(3, "Request result is invalid, corresponding request is %s",
                lw_logDescription(http->request()->URL()).c_str());
        error = NSError::errorWithDomain(
            PXMappingErrorDomain, PXMappingErrorFromMappingResult,
            {{NSLocalizedDescriptionKey, described}, {PXMappingErrorObjectsKey, mappingResult_->array}});
    }
    mappingDidFinishDate_ = KVClock::wallNow();
    finish(error);
}

void PXObjectRequestOperation::cancel() {
    // The flag goes up before the transport is told, so a transport that reports at once already
    // finds it set. No callback is called from here; the outcome still comes through finish().
    cancelled_ = true;
    httpRequestOperation_->cancel();
}

// Settles the outcome in a fixed order: error, cache, willFinish(), notification, then callbacks.
// Hooks and notification observers therefore already see the final error_.
void PXObjectRequestOperation::finish(NSErrorPtr error) {
    // A cancel that arrived during mapping turns success into failure here, ahead of the cache
    // decision, so that answer is not stored.
    if (!error && cancelled_) error = NSError::errorWithDomain(PXMappingErrorDomain, PXOperationCancelledError);
    error_ = error;
    if (auto cacheAware = std::dynamic_pointer_cast<LWHTTPRequestOperation>(httpRequestOperation_)) {
        // Only an answer delivered as a success is kept for the next request.
        if (error)
            cacheAware->discardCacheStore();
        else
            cacheAware->commitCacheStore();
    }
    willFinish();
    // A stage never reached gives an empty value: a transport failure has a request time but no
    // mapping times.
    auto moment = [](const std::optional<double>& date) { return date ? std::any(*date) : std::any(); };
    auto self = self_as<PXObjectRequestOperation>();
    NSNotificationCenter::defaultCenter()->postNotificationName(PXObjectRequestOperationDidFinishNotification, self,
                                                                {{"reqeustStartedAt", moment(reqeustDidStartDate_)},
                                                                 {"mappingStartedAt", moment(mappingDidStartDate_)},
                                                                 {"mappingFinishedAt", moment(mappingDidFinishDate_)}});
    finished_ = true;
    // The callbacks as given, even if the stored ones were cleared since.
    Success success;
    Failure failure;
    {
        std::lock_guard lock(callbacksMutex_);
        success = std::move(deliverSuccess_);
        failure = std::move(deliverFailure_);
        deliverSuccess_ = nullptr;
        deliverFailure_ = nullptr;
    }
    if (error) {
        // The block holds the operation strongly, so it outlives endFlight(). Observers run after
        // the callback, on the same queue, and so see its effects.
        dispatch_async(failureCallbackQueue ? failureCallbackQueue : dispatch_get_main_queue(),
                       [self, error, failure]() mutable {
                           if (failure) failure(self, error);
                           failure = nullptr;  // released with what it holds
                           self->clearCompletionBlocks();
                           self->notifyObservers();
                           self->endFlight();
                       });
    } else {
        dispatch_async(successCallbackQueue ? successCallbackQueue : dispatch_get_main_queue(),
                       [self, success]() mutable {
                           // mapAnswer() finishes without an error only after map() has stored a
                           // result, which is what makes this dereference valid.
                           if (success) success(self, *self->mappingResult_);
                           success = nullptr;
                           self->clearCompletionBlocks();
                           self->notifyObservers();
                           self->endFlight();
                       });
    }
}

void PXObjectRequestOperation::endFlight() {
    // Declared before the lock so that it is destroyed after it. If this were the last reference,
    // dropping it under the lock would destroy a mutex still held.
    std::shared_ptr<PXObjectRequestOperation> released;  // dropped after the lock
    std::lock_guard lock(inFlightMutex_);
    released.swap(inFlight_);
}

// The list is emptied and delivered_ set under one lock, so an observer added at the same moment
// is either in the list or called directly, never lost or called twice.
void PXObjectRequestOperation::notifyObservers() {
    std::vector<std::function<void(const NSErrorPtr&)>> observers;
    {
        std::lock_guard lock(observersMutex_);
        observers.swap(observers_);
        delivered_ = true;
    }
    for (auto& observer : observers) observer(error_);
}

void PXObjectRequestOperation::addCompletionObserver(std::function<void(const NSErrorPtr&)> observer) {
    {
        std::lock_guard lock(observersMutex_);
        if (!delivered_) {
            observers_.push_back(std::move(observer));
            return;
        }
    }
    // The outcome is already delivered, so the observer runs at once on the caller's thread.
    observer(error_);
}

void PXObjectRequestOperation::setWillMapDeserializedResponseBlock(WillMapDeserializedResponseBlock block) {
    std::lock_guard lock(willMapMutex_);
    willMapDeserializedResponseBlock_ = std::move(block);
}

// Makes an unstarted operation over a copy of the transport. Callbacks already cleared by a
// delivered outcome, or a rewrite block already used by map(), are empty in the copy.
std::shared_ptr<PXObjectRequestOperation> PXObjectRequestOperation::copy() const {
    auto copy = sameClass_(httpRequestOperation_->copy(), responseDescriptors_);
    copy->targetObject = targetObject;
    copy->mappingMetadata = mappingMetadata;
    copy->successCallbackQueue = successCallbackQueue;
    copy->failureCallbackQueue = failureCallbackQueue;
    {
        std::lock_guard lock(willMapMutex_);
        copy->willMapDeserializedResponseBlock_ = willMapDeserializedResponseBlock_;
    }
    copy->setCompletionBlockWithSuccess(successBlock(), failureBlock());
    return copy;
}

// Sets an outcome from outside, without a transport run. It calls the readable callbacks rather
// than the pair reserved for finish(), and posts no notification. An error takes precedence over a
// result; with neither, the success callback gets an empty result.
void PXObjectRequestOperation::finishWithoutStarting(std::optional<PXMappingResult> result, NSErrorPtr error) {
    if (responseMapped_) {
        responseObject_ = mappingResult_->json;  // the mapped answer stays the response object
        responseMapped_ = false;
    }
    mappingResult_ = std::move(result);
    error_ = error;
    auto self = self_as<PXObjectRequestOperation>();
    if (error) {
        if (auto failure = failureBlock())
            dispatch_async(failureCallbackQueue ? failureCallbackQueue : dispatch_get_main_queue(),
                           [self, failure, error] { failure(self, error); });
    } else if (auto success = successBlock()) {
        dispatch_async(successCallbackQueue ? successCallbackQueue : dispatch_get_main_queue(),
                       [self, success] { success(self, self->mappingResult_.value_or(PXMappingResult())); });
    }
}
