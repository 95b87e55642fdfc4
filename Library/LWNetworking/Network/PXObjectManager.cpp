/*
 * Builds, enqueues and tracks object requests for one base URL. The target comes from the caller's
 * path or from the router; the object's values come from the best fitting request descriptor, and
 * the caller's parameters are merged over them. The finished request is wrapped in a transport and
 * then in an object operation, which carries the response descriptors. Enqueueing goes through
 * enqueueObjectRequestOperation, which also keeps a weak reference so that later queries and
 * cancels can find the operation. The descriptor lists, the operation list and the shared manager
 * are guarded by separate mutexes.
 */
#include "LWNetworking/Network/PXObjectManager.h"

#include <algorithm>

#include "LWNetworking/Core/LWNAdditionalLogger.h"

namespace {
// Guards the slot below. sharedSlot() takes no lock itself, so its callers must hold this one
// first.
std::mutex gSharedMutex;
std::shared_ptr<PXObjectManager>& sharedSlot() {
    // Allocated once and never deleted, so the slot outlives the destruction of statics and code
    // still running at exit can read it.
    static auto* slot = new std::shared_ptr<PXObjectManager>();
    return *slot;
}
}  // namespace

std::string PXStringFromRequestMethod(PXRequestMethod method) {
    static const std::pair<PXRequestMethod, const char*> names[] = {
        {1, "GET"}, {2, "POST"}, {4, "PUT"}, {8, "DELETE"}, {16, "HEAD"}, {32, "PATCH"}, {64, "OPTIONS"}};
    // The comparison is for equality, so only a single bit has a name: 2 gives "POST", while the
    // mask 3 (GET and POST) gives an empty string.
    for (const auto& [bit, name] : names)
        if (method == bit) return name;
    return "";
}

// The provider must not be null: its base URL is read while the members are initialised. That also
// requires requestProvider_ to be declared before router_, since members are initialised in
// declaration order.
PXObjectManager::PXObjectManager(std::shared_ptr<PXRequestProvider> provider)
    : requestProvider_(std::move(provider)),
      router_(std::make_shared<PXRouter>(requestProvider_->baseURL())),
      // Operations start one at a time (their transfers then run side by
      // side): a start may read the response cache synchronously, and
      // thousands of starts at once on the shared pool would each hold a
      // worker waiting for the cache's queue, which then finds no worker to
      // run on.
      operationQueue_(std::make_shared<NSOperationQueue>(nullptr, "PXObjectManager operation queue")) {
    // The type is derived from the provider's encoding once, at construction; this code does not
    // follow a later change of the encoding.
    switch (requestProvider_->parameterEncoding) {
        case PXRequestProviderJSONParameterEncoding:
            requestSerializationMIMEType_ = "application/json";
            break;
        case PXRequestProviderFormURLParameterEncoding:
        case PXRequestProviderPropertyListParameterEncoding:
            requestSerializationMIMEType_ = "application/x-www-form-urlencoded";
            break;
        default:
            LWN_LOG(4,
                    "Zephrin is unable to infer the appropriate request serialization MIME Type from an "
                    "`PXRequestProviderParameterEncoding` value of %d: defaulting to `PXMIMETypeFormURLEncoded`",
                    static_cast<int>(requestProvider_->parameterEncoding));
            requestSerializationMIMEType_ = "application/x-www-form-urlencoded";
    }
}

// The first manager made this way becomes the shared one, and later ones leave the slot alone. The
// slot is a strong reference, so that manager lives until setSharedManager replaces it. Creation
// through make_shared also matters to paginatorWithPathPattern, which calls shared_from_this.
std::shared_ptr<PXObjectManager> PXObjectManager::create(std::shared_ptr<PXRequestProvider> provider) {
    auto manager = std::make_shared<PXObjectManager>(std::move(provider));
    std::lock_guard lock(gSharedMutex);
    if (!sharedSlot()) sharedSlot() = manager;
    return manager;
}

std::shared_ptr<PXObjectManager> PXObjectManager::managerWithBaseURL(const std::shared_ptr<NSURL>& url) {
    auto manager = create(PXRequestProvider::requestProviderWithBaseURL(url));
    // Only this factory asks for JSON answers; create() leaves the headers of the provider it is
    // given as they are.
    manager->requestProvider_->setDefaultHeader("Accept", "application/json");
    return manager;
}

std::shared_ptr<PXObjectManager> PXObjectManager::sharedManager() {
    std::lock_guard lock(gSharedMutex);
    // Null until a first manager has been created, and again after the slot was set to null.
    return sharedSlot();
}

// Setting null empties the slot, and the next create() then fills it with its new manager.
void PXObjectManager::setSharedManager(std::shared_ptr<PXObjectManager> manager) {
    std::lock_guard lock(gSharedMutex);
    sharedSlot() = std::move(manager);
}

std::vector<PXRequestDescriptor> PXObjectManager::requestDescriptors() const {
    std::lock_guard lock(descriptorsMutex_);
    // A copy made under the lock, so the caller can go through it while other threads add or
    // remove descriptors.
    return requestDescriptors_;
}

std::vector<PXResponseDescriptor> PXObjectManager::responseDescriptors() const {
    std::lock_guard lock(descriptorsMutex_);
    // Operations and paginators are built from this copy, so a descriptor added later does not
    // reach those that already exist.
    return responseDescriptors_;
}

bool PXObjectManager::responseMapsObject(const LWHTTPModel& object) const {
    std::lock_guard lock(descriptorsMutex_);
    // A descriptor without a class cannot match. One for a base class counts too, because the test
    // is isKindOf and not isMemberOf.
    return std::any_of(responseDescriptors_.begin(), responseDescriptors_.end(),
                       [&](const PXResponseDescriptor& d) { return d.objectClass && d.objectClass.isKindOf(object); });
}

void PXObjectManager::addRequestDescriptor(PXRequestDescriptor descriptor) {
    std::lock_guard lock(descriptorsMutex_);
    // A descriptor equal to a registered one is ignored and the first keeps its place. The place
    // matters: within a pass of requestDescriptorForObject the earliest match wins.
    if (std::find(requestDescriptors_.begin(), requestDescriptors_.end(), descriptor) != requestDescriptors_.end())
        return;
    requestDescriptors_.push_back(std::move(descriptor));
}

void PXObjectManager::addRequestDescriptorsFromArray(std::vector<PXRequestDescriptor> descriptors) {
    // The lock is taken per descriptor and not for the whole batch, so another thread may see a
    // part of it registered.
    for (auto& descriptor : descriptors) addRequestDescriptor(std::move(descriptor));
}

void PXObjectManager::removeRequestDescriptor(const PXRequestDescriptor& descriptor) {
    std::lock_guard lock(descriptorsMutex_);
    // Removes by equality; a descriptor that was never added changes nothing.
    std::erase(requestDescriptors_, descriptor);
}

void PXObjectManager::addResponseDescriptor(PXResponseDescriptor descriptor) {
    // Read before the lock is taken, so descriptorsMutex_ is not held during the call.
    auto base = baseURL();
    std::lock_guard lock(descriptorsMutex_);
    if (std::find(responseDescriptors_.begin(), responseDescriptors_.end(), descriptor) != responseDescriptors_.end())
        return;
    // The stored copy carries this manager's base URL, replacing whatever the caller had set.
    descriptor.baseURL = std::move(base);
    responseDescriptors_.push_back(std::move(descriptor));
}

void PXObjectManager::addResponseDescriptorsFromArray(std::vector<PXResponseDescriptor> descriptors) {
    for (auto& descriptor : descriptors) addResponseDescriptor(std::move(descriptor));
}

void PXObjectManager::removeResponseDescriptor(const PXResponseDescriptor& descriptor) {
    std::lock_guard lock(descriptorsMutex_);
    std::erase(responseDescriptors_, descriptor);
}

std::optional<PXRequestDescriptor> PXObjectManager::requestDescriptorForObject(const LWHTTPModel& object,
                                                                               PXRequestMethod method) const {
    std::lock_guard lock(descriptorsMutex_);
    // The object's own class first, then the classes it derives from; within
    // each, the exact method before a mask that holds it.
    for (int pass = 0; pass < 4; ++pass) {
        // Passes 0 and 1 want the object's own class, 2 and 3 accept a base class; even passes
        // want the exact method, odd ones a mask containing it. Take a POST (2) with one
        // descriptor for the base class and method 2, and one for the own class and mask 6. Pass 0
        // finds nothing as 6 is not 2, and pass 1 takes the own class because 6 & 2 is not zero.
        const bool exactClass = pass < 2, exactMethod = pass % 2 == 0;
        for (const PXRequestDescriptor& d : requestDescriptors_) {
            if (!d.objectClass) continue;
            if (exactClass ? !d.objectClass.isMemberOf(object) : !d.objectClass.isKindOf(object)) continue;
            if (exactMethod ? d.method != method : !(d.method & method)) continue;
            return d;
        }
    }
    // Not an error: the callers that merge parameters then go on without any values from the
    // object.
    return std::nullopt;
}

namespace {

NSErrorPtr managerError(long code, const std::string& text) {
    return NSError::errorWithDomain(LWNetworkingErrorDomain, code, {{NSLocalizedDescriptionKey, text}});
}

// Puts the value under a dotted key path ("data.user") of an object.
void setAtKeyPath(nlohmann::json& root, const std::string& keyPath, nlohmann::json value) {
    // Walks down with a pointer, one key per round. For "data.user" on a null root, the first
    // round makes the root an object and steps into "data"; the second starts at index 5, finds no
    // further dot and stores the value, giving {"data": {"user": value}}.
    nlohmann::json* node = &root;
    size_t start = 0;
    for (;;) {
        const size_t dot = keyPath.find('.', start);
        const std::string key = keyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Indexing by key throws on a value such as a number or an array, so anything that is not
        // an object is replaced by an empty one before the step down.
        if (!node->is_object()) *node = nlohmann::json::object();
        if (dot == std::string::npos) {
            (*node)[key] = std::move(value);
            return;
        }
        // operator[] creates a missing key with a null value, which the next round turns into an
        // object.
        node = &(*node)[key];
        start = dot + 1;
    }
}

std::optional<nlohmann::json> mergeOver(nlohmann::json objectParameters, const nlohmann::json& parameters,
                                        NSErrorPtr* error) {
    // No object parameters: the given ones as they are (an empty object
    // stays one, so a POST of {} still sends its body).
    if (objectParameters.is_null()) return parameters;
    // Tested before the type check below, so an array of objects can be sent as long as the caller
    // adds no parameters of its own.
    if (parameters.is_null() || (parameters.is_object() && parameters.empty())) return objectParameters;
    // Keys cannot be laid over an array, nor an array over keys, so any other pairing than two
    // objects fails.
    if (!objectParameters.is_object() || !parameters.is_object()) {
        NSErrorSet(error, managerError(PXObjectManagerErrorUnmergeableParameters,
                                       "Cannot merge parameters with array of object representations serialized "
                                       "with a nil root key path."));
        return std::nullopt;
    }
    // The caller's keys win, and the merge is one level deep: {"user": {"id": 1}} over {"user":
    // {"name": "x"}} leaves only the id under "user".
    for (const auto& [key, value] : parameters.items()) objectParameters[key] = value;
    return objectParameters;
}

}  // namespace

std::optional<nlohmann::json> PXObjectManager::mergedParametersWithObject(const PXObjectPtr& object,
                                                                          PXRequestMethod method,
                                                                          const nlohmann::json& parameters,
                                                                          NSErrorPtr* error) const {
    // Stays null when the method takes no object values or no descriptor fits; mergeOver reads
    // null as "use the given parameters alone".
    nlohmann::json objectParameters;
    // GET (1) and DELETE (8) do not send the object's values; the caller's parameters are used
    // alone.
    if (object && method != 1 && method != 8) {
        if (const auto d = requestDescriptorForObject(*object, method)) {
            nlohmann::json values = d->parametersOfObject(*object);
            // With a root key path of "user" the values are sent as {"user": {...}}; without one
            // they form the top level themselves, next to the caller's keys.
            if (d->rootKeyPath && !d->rootKeyPath->empty())
                setAtKeyPath(objectParameters, *d->rootKeyPath, std::move(values));
            else
                objectParameters = std::move(values);
        }
    }
    return mergeOver(std::move(objectParameters), parameters, error);
}

std::optional<nlohmann::json> PXObjectManager::mergedParametersWithObjects(const std::vector<PXObjectPtr>& objects,
                                                                           PXRequestMethod method,
                                                                           const nlohmann::json& parameters,
                                                                           NSErrorPtr* error) const {
    nlohmann::json objectParameters;
    if (method != 1 && method != 8) {
        for (const PXObjectPtr& object : objects) {
            // A null object, and below one without a fitting descriptor, is passed over, so the
            // list sent can be shorter than the list given.
            if (!object) continue;
            const auto d = requestDescriptorForObject(*object, method);
            if (!d) continue;
            nlohmann::json values = d->parametersOfObject(*object);
            if (d->rootKeyPath && !d->rootKeyPath->empty()) {
                if (!objectParameters.is_object()) objectParameters = nlohmann::json::object();
                // Objects with the same root key path gather in one array: two objects under
                // "users" give {"users": [{...}, {...}]}.
                nlohmann::json& list = objectParameters[*d->rootKeyPath];
                if (!list.is_array()) list = nlohmann::json::array();
                list.push_back(std::move(values));
            } else {
                // Once keyed lists have been started the top level is an object, and values
                // without a root key path have no place in it.
                if (objectParameters.is_object()) {
                    NSErrorSet(error, managerError(PXObjectManagerErrorUnmergeableParameters,
                                                   "objects of one request mix root key paths"));
                    return std::nullopt;
                }
                if (!objectParameters.is_array()) objectParameters = nlohmann::json::array();
                objectParameters.push_back(std::move(values));
            }
        }
    }
    // If the objects formed a bare array, only null or empty parameters can go with it; others
    // make mergeOver fail.
    return mergeOver(std::move(objectParameters), parameters, error);
}

std::shared_ptr<NSURL> PXObjectManager::URLWithRoute(const PXRoute& route, const PXObjectPtr& object,
                                                     nlohmann::json* values) const {
    return router_->URLWithRoute(route, object.get(), values);
}

std::optional<std::string> PXObjectManager::pathForObject(const PXObjectPtr& object, PXRequestMethod method,
                                                          const std::string& path, NSErrorPtr* error) const {
    // A given path wins and is returned unchanged, without asking the router; the object may then
    // be null.
    if (!path.empty()) return path;
    auto url = object ? router_->URLForObject(*object, method) : nullptr;
    if (!url) {
        NSErrorSet(error,
                   managerError(PXObjectManagerErrorNoRoute, "Failed to construct a URL from the provided object."));
        return std::nullopt;
    }
    // A routed target is an absolute URL, while a caller's path is returned as given, so the code
    // that takes this result has to cope with both forms.
    return url->absoluteString();
}

LWURLRequestPtr PXObjectManager::requestWithObject(const PXObjectPtr& object, PXRequestMethod method,
                                                   const std::string& path, const nlohmann::json& parameters,
                                                   NSErrorPtr* error) const {
    auto target = pathForObject(object, method, path, error);
    // Merging is skipped when there is no target, so the routing error already reported is not
    // overwritten. One test of merged then covers both failures.
    auto merged = target ? mergedParametersWithObject(object, method, parameters, error) : std::nullopt;
    if (!merged) return nullptr;
    return requestWithMethod(PXStringFromRequestMethod(method), *target, *merged, error);
}

LWURLRequestPtr PXObjectManager::multipartFormRequestWithObject(const PXObjectPtr& object, PXRequestMethod method,
                                                                const std::string& path,
                                                                const nlohmann::json& parameters,
                                                                const std::function<void(KVMultipartFormData&)>& block,
                                                                NSErrorPtr* error) const {
    auto target = pathForObject(object, method, path, error);
    auto merged = target ? mergedParametersWithObject(object, method, parameters, error) : std::nullopt;
    if (!merged) return nullptr;
    // The block is handed on to add the form parts; the merged parameters travel beside it.
    return multipartFormRequestWithMethod(PXStringFromRequestMethod(method), *target, *merged, block, error);
}

LWURLRequestPtr PXObjectManager::requestWithPathForRouteNamed(const std::string& routeName, const PXObjectPtr& object,
                                                              const nlohmann::json& parameters,
                                                              NSErrorPtr* error) const {
    // Filled in by the router: the HTTP method comes from the named route and not from the caller.
    PXRequestMethod method = 0;
    auto url = router_->URLForRouteNamed(routeName, &method, object);
    if (!url) {
        NSErrorSet(error, managerError(PXObjectManagerErrorNoRoute, "no URL for the route " + routeName));
        return nullptr;
    }
    // The object only helps to form the URL here. Its values are not merged in, so the caller's
    // parameters are the ones passed on.
    return requestWithMethod(PXStringFromRequestMethod(method), url->absoluteString(), parameters, error);
}

LWURLRequestPtr PXObjectManager::requestWithPathForRelationship(const std::string& relationship,
                                                                const PXObjectPtr& object, PXRequestMethod method,
                                                                const nlohmann::json& parameters,
                                                                NSErrorPtr* error) const {
    // A null object is treated like a missing route, since the relationship is looked up through
    // the object.
    auto url = object ? router_->URLForRelationship(relationship, *object, method) : nullptr;
    if (!url) {
        NSErrorSet(error, managerError(PXObjectManagerErrorNoRoute, "no URL for the relationship " + relationship));
        return nullptr;
    }
    return requestWithMethod(PXStringFromRequestMethod(method), url->absoluteString(), parameters, error);
}

namespace {

// The class registered longest ago that takes the request (the list is oldest first).
template <class Class>
const Class* classForRequest(const std::vector<Class>& registered, const LWURLRequest& request) {
    // A class without canProcessRequest takes every request and so hides those registered after
    // it. The pointer returned leads into the vector and is valid only until the list next
    // changes.
    for (const Class& candidate : registered)
        if (!candidate.canProcessRequest || candidate.canProcessRequest(request)) return &candidate;
    return nullptr;
}

template <class Class>
bool registerFirst(std::vector<Class>& registered, Class operationClass) {
    // Refused with the list unchanged: without a name the entry could not be replaced or removed
    // later, and without make it could build nothing.
    if (operationClass.name.empty() || !operationClass.make) return false;
    // The old entry of the same name goes first, and the new one is appended. A class registered
    // again therefore loses its place and is tried after those registered in the meantime.
    std::erase_if(registered, [&](const Class& c) { return c.name == operationClass.name; });
    registered.push_back(std::move(operationClass));
    return true;
}

}  // namespace

bool PXObjectManager::registerRequestOperationClass(PXHTTPOperationClass operationClass) {
    return registerFirst(transports_, std::move(operationClass));
}

bool PXObjectManager::registerRequestOperationClass(PXObjectOperationClass operationClass) {
    return registerFirst(objectOperationClasses_, std::move(operationClass));
}

// Transports and object operation classes are separate lists but share this call, so a name found
// in both is removed from both. Operations already built are not affected.
void PXObjectManager::unregisterRequestOperationClass(const std::string& name) {
    std::erase_if(transports_, [&](const PXHTTPOperationClass& c) { return c.name == name; });
    std::erase_if(objectOperationClasses_, [&](const PXObjectOperationClass& c) { return c.name == name; });
}

nlohmann::json PXObjectManager::cutomizedParameters(const nlohmann::json& parameters) const {
    const nlohmann::json& defaults = requestProvider_->defaultParams;
    // Without defaults the parameters pass through untouched, so null stays null.
    if (!defaults.is_object() || defaults.empty()) return parameters;
    nlohmann::json merged = defaults;
    // The caller's keys win over the defaults: {"a": 1, "b": 2} with {"b": 3} becomes {"a": 1,
    // "b": 3}.
    if (parameters.is_object())
        for (const auto& [key, value] : parameters.items()) merged[key] = value;
    return merged;
}

LWURLRequestPtr PXObjectManager::requestWithMethod(const std::string& method, const std::string& path,
                                                   const nlohmann::json& parameters, NSErrorPtr* error) const {
    // The defaults are merged in before the provider builds the request, and the delegate sees the
    // finished request afterwards. A failed build returns null without asking the delegate.
    auto request = requestProvider_->requestWithMethod(method, path, cutomizedParameters(parameters), error);
    return request ? customizedRequest(request) : request;
}

LWURLRequestPtr PXObjectManager::customizedRequest(const LWURLRequestPtr& request) const {
    // The delegate is held weakly; once it is gone the request is used as built.
    auto delegate = configDelegate.lock();
    if (!delegate) return request;
    auto replaced = delegate->customRequest(request);
    // A delegate that returns null leaves the request as it was instead of cancelling it.
    return replaced ? replaced : request;
}

LWURLRequestPtr PXObjectManager::multipartFormRequestWithMethod(const std::string& method, const std::string& path,
                                                                const nlohmann::json& parameters,
                                                                const std::function<void(KVMultipartFormData&)>& block,
                                                                NSErrorPtr* error) const {
    // Goes straight to the provider: the default parameters and the delegate's customisation that
    // requestWithMethod applies are not part of this path.
    return requestProvider_->multipartFormRequestWithMethod(method, path, parameters, block, error);
}

PXObjectRequestOperationPtr PXObjectManager::objectRequestOperationWithRequest(
    const LWURLRequestPtr& request, PXObjectRequestOperation::Success success,
    PXObjectRequestOperation::Failure failure) {
    // Uses the descriptors registered at this moment; the operation keeps this list even if the
    // manager's changes later.
    return objectRequestOperationWithRequest(request, responseDescriptors(), std::move(success), std::move(failure));
}

// Every operation the manager builds passes through here. The request must not be null, as it is
// dereferenced at once; the callers in this class test it beforehand.
PXObjectRequestOperationPtr PXObjectManager::objectRequestOperationWithRequest(
    const LWURLRequestPtr& request, std::vector<PXResponseDescriptor> descriptors,
    PXObjectRequestOperation::Success success, PXObjectRequestOperation::Failure failure) {
    PXHTTPRequestOperationPtr transport;
    if (const PXHTTPOperationClass* transportClass = classForRequest(transports_, *request))
        transport = transportClass->make(request, requestProvider_->baseURL());
    // Covers both the case where no registered class takes the request and the one where its make
    // returned null.
    if (!transport) transport = PXHTTPRequestOperation::create(request, requestProvider_->baseURL());
    // The credential is the base URL's: a request for any other origin, or
    // not over HTTPS, never carries it (its transport does not even hold it).
    if (requestProvider_->defaultCredential && request->URL() && requestProvider_->baseURL() &&
        lw_credentialMaySendTo(*request->URL(), *requestProvider_->baseURL()))
        transport->setCredential(requestProvider_->defaultCredential);
    if (requestProvider_->securityPolicy) transport->setSecurityPolicy(requestProvider_->securityPolicy);
    PXObjectRequestOperationPtr operation;
    // The descriptors are passed without a move because the fallback below still needs them if
    // make returns null.
    if (const PXObjectOperationClass* operationClass = classForRequest(objectOperationClasses_, *request))
        operation = operationClass->make(transport, descriptors);
    if (!operation) operation = PXObjectRequestOperation::create(transport, std::move(descriptors));
    // Both handlers may be null here; enqueueWithObject and the signal functions set theirs
    // afterwards, before they enqueue.
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    // Assigned at creation, so replacing the manager's block later leaves existing operations with
    // the earlier one.
    operation->validResultBlock = validResultBlock;
    return operation;
}

PXObjectRequestOperationPtr PXObjectManager::enqueueRequest(const LWURLRequestPtr& request, const NSErrorPtr& error,
                                                            nlohmann::json metadata,
                                                            PXObjectRequestOperation::Success success,
                                                            PXObjectRequestOperation::Failure failure) {
    // A request that could not be built is reported through the failure handler, on the main queue
    // and never from inside this call. The handler gets a null operation, so it must not rely on
    // one.
    if (!request) {
        if (failure) dispatch_async(dispatch_get_main_queue(), [failure, error] { failure(nullptr, error); });
        return nullptr;
    }
    auto operation = objectRequestOperationWithRequest(request, std::move(success), std::move(failure));
    // The metadata must be in place before the enqueue, since the operation may start on another
    // thread immediately.
    operation->mappingMetadata = std::move(metadata);
    enqueueObjectRequestOperation(operation);
    return operation;
}

PXObjectRequestOperationPtr PXObjectManager::sendRequest(const std::string& method, const std::string& path,
                                                         const nlohmann::json& parameters,
                                                         PXObjectRequestOperation::Success success,
                                                         PXObjectRequestOperation::Failure failure) {
    NSErrorPtr error;
    // The result is not tested here: a null request and its error go on together, and
    // enqueueRequest turns them into a call of the failure handler.
    auto request = requestWithMethod(method, path, parameters, &error);
    return enqueueRequest(request, error, nullptr, std::move(success), std::move(failure));
}

PXObjectRequestOperationPtr PXObjectManager::appropriateObjectRequestOperationWithObject(
    const PXObjectPtr& object, PXRequestMethod method, const std::string& path, const nlohmann::json& parameters,
    NSErrorPtr* error) {
    nlohmann::json metadata = nlohmann::json::object();
    std::string target = path;
    if (target.empty()) {
        // Routed here instead of through pathForObject, because the metadata needs the route
        // itself and the values it took from the object.
        const PXRoute* route = object ? router_->routeSet().routeForObject(*object, method) : nullptr;
        nlohmann::json values;
        auto url = route ? router_->URLWithRoute(*route, object.get(), &values) : nullptr;
        if (!url) {
            LWN_LOG(4, "Failed to construct a URL from the provided object. Returning nil.");
            NSErrorSet(error, managerError(PXObjectManagerErrorNoRoute,
                                           "Failed to construct a URL from the provided object."));
            return nullptr;
        }
        // The target is no longer empty, so pathForObject inside requestWithObject returns it as
        // it is and the object is not routed a second time.
        target = url->absoluteString();
        // Present only when a route chose the URL. A caller's own path leaves "routing" out, and
        // leaves "query" out as well if the parameters are null.
        metadata["routing"] = {{"parameters", values}, {"route", route->pathPattern}};
        metadata["query"] = {{"parameters", parameters.is_null() ? nlohmann::json::object() : parameters}};
    } else if (!parameters.is_null()) {
        metadata["query"] = {{"parameters", parameters}};
    }
    auto request = requestWithObject(object, method, target, parameters, error);
    if (!request) return nullptr;
    // Built without handlers; the caller has to set them before it enqueues the operation.
    auto operation = objectRequestOperationWithRequest(request, nullptr, nullptr);
    operation->mappingMetadata = std::move(metadata);
    // The object becomes the mapping target only if a response descriptor covers its class or a
    // base class of it. An object that merely supplied the route or the body is not set as target.
    if (object && responseMapsObject(*object)) operation->targetObject = object;
    return operation;
}

PXObjectRequestOperationPtr PXObjectManager::enqueueWithObject(const PXObjectPtr& object, PXRequestMethod method,
                                                               const std::string& path,
                                                               const nlohmann::json& parameters,
                                                               PXObjectRequestOperation::Success success,
                                                               PXObjectRequestOperation::Failure failure) {
    NSErrorPtr error;
    auto operation = appropriateObjectRequestOperationWithObject(object, method, path, parameters, &error);
    if (!operation) {
        if (failure) dispatch_async(dispatch_get_main_queue(), [failure, error] { failure(nullptr, error); });
        return nullptr;
    }
    // Has to come before the enqueue, or an operation that finishes quickly could end without
    // these handlers.
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    enqueueObjectRequestOperation(operation);
    return operation;
}

PXObjectRequestOperationPtr PXObjectManager::enqueueRoutedGet(const PXRoute* route, const PXObjectPtr& object,
                                                              const std::string& what, const nlohmann::json& parameters,
                                                              PXObjectRequestOperation::Success success,
                                                              PXObjectRequestOperation::Failure failure) {
    nlohmann::json values;
    auto url = route ? router_->URLWithRoute(*route, object.get(), &values) : nullptr;
    // Set in advance so that a missing route or URL already has its error. requestWithMethod
    // receives the same pointer and can replace it with its own; when a request is built,
    // enqueueRequest ignores the value.
    NSErrorPtr error = managerError(PXObjectManagerErrorNoRoute, "no URL for " + what);
    LWURLRequestPtr request;
    if (url) request = requestWithMethod("GET", url->absoluteString(), parameters, &error);
    // Also reached when the lookup found no route, hence the test of route before its pattern is
    // read.
    nlohmann::json metadata = {
        {"routing", {{"parameters", values}, {"route", route ? route->pathPattern : ""}}},
        {"query", {{"parameters", parameters.is_null() ? nlohmann::json::object() : parameters}}}};
    return enqueueRequest(request, error, std::move(metadata), std::move(success), std::move(failure));
}

PXObjectRequestOperationPtr PXObjectManager::getObjectsAtPathForRouteNamed(const std::string& routeName,
                                                                           const PXObjectPtr& object,
                                                                           const nlohmann::json& parameters,
                                                                           PXObjectRequestOperation::Success success,
                                                                           PXObjectRequestOperation::Failure failure) {
    // An unknown name gives a null route, which enqueueRoutedGet reports through the failure
    // handler.
    return enqueueRoutedGet(router_->routeSet().routeForName(routeName), object, "the route " + routeName, parameters,
                            std::move(success), std::move(failure));
}

PXObjectRequestOperationPtr PXObjectManager::getObjectsAtPathForRelationship(
    const std::string& relationship, const PXObjectPtr& object, const nlohmann::json& parameters,
    PXObjectRequestOperation::Success success, PXObjectRequestOperation::Failure failure) {
    // The object is tested before it is dereferenced; a null one ends as a missing route. The 1
    // asks for the relationship's GET route.
    return enqueueRoutedGet(object ? router_->routeSet().routeForRelationship(relationship, *object, 1) : nullptr,
                            object, "the relationship " + relationship, parameters, std::move(success),
                            std::move(failure));
}

std::shared_ptr<PXPaginator> PXObjectManager::paginatorWithPathPattern(const std::string& pathPattern,
                                                                       const nlohmann::json& parameters) {
    // shared_from_this requires the manager to be owned by a shared_ptr, as it is when made by
    // create(). The paginator receives the pagination mapping and descriptors as they stand now.
    return PXPaginator::create(shared_from_this(), pathPattern, parameters, paginationMapping, responseDescriptors());
}

void PXObjectManager::enqueueBatchOfObjectRequestOperations(const std::vector<PXObjectRequestOperationPtr>& operations,
                                                            BatchProgress progress, BatchCompletion completion) {
    // The count shared by all observers of one batch; the shared_ptr they capture keeps it alive
    // after this method has returned.
    struct Batch {
        std::mutex mutex;
        size_t finished = 0;
    };
    auto batch = std::make_shared<Batch>();
    const size_t total = operations.size();
    // Without operations no observer would ever run, so completion is called from here, with an
    // empty list and no progress call.
    if (total == 0) {
        if (completion) dispatch_async(dispatch_get_main_queue(), [completion] { completion({}); });
        return;
    }
    for (const auto& operation : operations) {
        std::weak_ptr<PXObjectRequestOperation> weak = operation;
        // The entries must not be null. The error is ignored on purpose of counting: a failed
        // operation advances the batch just as a successful one does.
        operation->addCompletionObserver([batch, total, progress, completion, operations, weak](const NSErrorPtr&) {
            size_t finished;
            {
                std::lock_guard lock(batch->mutex);
                // Counted and copied under one lock, so each observer gets a number of its own:
                // with three operations they see 1, 2 and 3, and exactly one of them sees the
                // total.
                finished = ++batch->finished;
            }
            // The observer runs on the operation's callback queue already.
            if (progress) progress(finished, total);
            // Only the last observer gets here. The list handed over is the one the caller passed
            // in, in its order and not in the order of finishing.
            if (finished == total && completion)
                dispatch_async(dispatch_get_main_queue(), [completion, operations] { completion(operations); });
        });
    }
    // Started in a second loop, after the observers are attached, so an operation that finishes at
    // once is still counted.
    for (const auto& operation : operations) enqueueObjectRequestOperation(operation);
}

void PXObjectManager::enqueueBatchOfObjectRequestOperationsWithRoute(const PXRoute& route,
                                                                     const std::vector<PXObjectPtr>& objects,
                                                                     BatchProgress progress,
                                                                     BatchCompletion completion) {
    std::vector<PXObjectRequestOperationPtr> operations;
    // A route whose method is not a single known bit has no name and is requested with GET.
    const std::string method =
        PXStringFromRequestMethod(route.method).empty() ? std::string("GET") : PXStringFromRequestMethod(route.method);
    for (const PXObjectPtr& object : objects) {
        nlohmann::json values;
        auto url = object ? router_->URLWithRoute(route, object.get(), &values) : nullptr;
        // An object that yields no URL, parameters or request is left out without an error. The
        // batch total counts what was built: five objects with one left out report progress up to
        // 4, and if none is left completion gets an empty list.
        if (!url) continue;
        // The method is converted back from its name, so a route that fell back to GET is also
        // treated as GET here and sends none of the object's values.
        auto merged = mergedParametersWithObject(object, PXRequestMethodFromString(method), nullptr);
        if (!merged) continue;
        auto request = requestWithMethod(method, url->absoluteString(), *merged);
        if (!request) continue;
        auto operation = objectRequestOperationWithRequest(request, nullptr, nullptr);
        operation->mappingMetadata = {{"routing", {{"parameters", values}, {"route", route.pathPattern}}}};
        if (responseMapsObject(*object)) operation->targetObject = object;
        operations.push_back(operation);
    }
    enqueueBatchOfObjectRequestOperations(operations, std::move(progress), std::move(completion));
}

void PXObjectManager::enqueueObjectRequestOperation(const PXObjectRequestOperationPtr& operation) {
    // A null operation, or one that markEnqueued() turns down, goes no further and reaches neither
    // the list nor the queue.
    if (!operation || !operation->markEnqueued()) return;
    {
        std::lock_guard lock(operationsMutex_);
        // Finished and released operations are swept out on each enqueue, which keeps the list
        // from growing with every past request.
        std::erase_if(operations_, [](const auto& weak) {
            auto op = weak.lock();
            return !op || op->isFinished();
        });
        operations_.push_back(operation);
    }
    // The block owns the operation until start() has returned; the list above holds it only
    // weakly.
    operationQueue_->addOperationWithBlock([operation] { operation->start(); });
}

PXObjectRequestOperationPtr PXObjectManager::getObjectsAtPath(const std::string& path, const nlohmann::json& parameters,
                                                              PXObjectRequestOperation::Success success,
                                                              PXObjectRequestOperation::Failure failure) {
    // There is no object to route by, so the path must not be empty; otherwise the failure handler
    // gets the missing route error.
    return enqueueWithObject(nullptr, 1, path, parameters, std::move(success), std::move(failure));
}

std::vector<PXObjectRequestOperationPtr> PXObjectManager::enqueuedObjectRequestOperationsWithMethod(
    PXRequestMethod mask) {
    // Strong references are collected under the lock, so the operations found stay alive while the
    // caller works on them without it.
    std::vector<PXObjectRequestOperationPtr> found;
    std::lock_guard lock(operationsMutex_);
    for (const auto& weak : operations_) {
        auto op = weak.lock();
        // The request's method name is turned back into its bit and tested against the mask: the
        // mask 5 (GET and PUT) finds a PUT because 5 & 4 is not zero. Released and finished
        // operations are passed over.
        if (op && !op->isFinished() &&
            (mask & PXRequestMethodFromString(op->HTTPRequestOperation()->request()->HTTPMethod())))
            found.push_back(op);
    }
    return found;
}

void PXObjectManager::cancelAllObjectRequestOperationsWithMethod(PXRequestMethod mask) {
    LWN_LOG(3, "cancelAllObjectRequestOperationsWithMethod : %s", PXStringFromRequestMethod(mask).c_str());
    // The lock has been released by the time the first cancel() runs, so a handler it triggers may
    // enqueue again without a deadlock. Operations enqueued after the list was taken are not
    // cancelled.
    for (const auto& op : enqueuedObjectRequestOperationsWithMethod(mask)) op->cancel();
}

std::string PXObjectManager::pathRelativeToBase(const NSURL& url) const {
    std::string text = url.absoluteString();
    if (auto base = baseURL()) {
        const std::string prefix = base->absoluteString();
        // rfind from position 0 tests whether the text starts with the base. A base ending in
        // "/v1/" leaves "users/7" of a URL under it. Any other URL is cut to begin at the first
        // slash after its host; if it has none, min() limits the offset to the text's length and
        // the result is empty instead of an exception.
        if (text.rfind(prefix, 0) == 0)
            text = text.substr(prefix.size());
        else if (auto scheme = text.find("://"); scheme != std::string::npos)
            text = text.substr(std::min(text.size(), text.find('/', scheme + 3)));
    }
    // Without a base URL the absolute text is returned whole.
    return text;
}

std::vector<PXObjectRequestOperationPtr> PXObjectManager::enqueuedObjectRequestOperationsWithMethod(
    PXRequestMethod mask, const std::string& pathPattern) {
    std::vector<PXObjectRequestOperationPtr> found;
    // The method filter runs first and releases the lock before any pattern is matched, so the
    // matching works on a copy of the list.
    for (const auto& op : enqueuedObjectRequestOperationsWithMethod(mask)) {
        auto url = op->HTTPRequestOperation()->request()->URL();
        // The pattern is compared with the path relative to the base URL, so it should be written
        // without the base, as route patterns are.
        if (url && PXRouter::pathMatchesPattern(pathRelativeToBase(*url), pathPattern)) found.push_back(op);
    }
    return found;
}

void PXObjectManager::cancelAllObjectRequestOperationsWithMethod(PXRequestMethod mask, const std::string& pathPattern) {
    // As with the method-only variant, the matches are gathered first and cancelled without the
    // lock.
    for (const auto& op : enqueuedObjectRequestOperationsWithMethod(mask, pathPattern)) op->cancel();
}
