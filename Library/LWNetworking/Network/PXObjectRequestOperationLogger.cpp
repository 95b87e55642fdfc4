/*
 * Times object request operations, writes a summary line for each finished one and passes its
 * figures on as a trace metric. Work is driven by two notifications: the start handler stamps the
 * operation with the wall time, and the finish handler subtracts that stamp, combines it with the
 * moments in the user info and logs the result. It then queues a block that gathers the request,
 * response, body and tags for the metric. The timing stamp lives on the operation, so overlapping
 * operations do not mix their times. sharedLogger must have been called before an operation
 * starts, because that call registers both handlers.
 */
#include "LWNetworking/Network/PXObjectRequestOperationLogger.h"

#include <cmath>
#include <cstdio>

#include "Dispatch/KVClock.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "LWNetworking/Network/PXObjectRequestOperation.h"

namespace {

// Returns nothing both for a missing key and for a value that is not a double, such as the empty
// value of a moment that never came. The caller can then tell "did not happen" from a time of 0.
std::optional<double> momentIn(const UserInfo& userInfo, const char* key) {
    auto found = userInfo.find(key);
    if (found == userInfo.end()) return std::nullopt;
    // The pointer form of any_cast yields null on a type mismatch, where the reference form would
    // throw.
    if (const double* value = std::any_cast<double>(&found->second)) return *value;
    return std::nullopt;
}

// An absent key gives an empty any. A string is unwrapped to std::string, while any other value
// stays wrapped as JSON, so a reader of the any has to expect both types.
std::any tracingValue(const LWURLRequest& request, const char* key) {
    auto found = request.tracingValues.find(key);
    if (found == request.tracingValues.end()) return {};
    if (found->second.is_string()) return found->second.get<std::string>();
    return found->second;
}

// Text for the log line only: a string id is used without quotes, and another JSON value is
// dumped, so the number 42 becomes "42".
std::string traceText(const LWURLRequest& request) {
    auto found = request.tracingValues.find("tb_traceID");
    if (found == request.tracingValues.end()) return "";
    return found->second.is_string() ? found->second.get<std::string>() : found->second.dump();
}

}  // namespace

std::shared_ptr<PXObjectRequestOperationLogger> PXObjectRequestOperationLogger::sharedLogger() {
    // The static pointer keeps the logger alive, and its initialization runs once even with
    // concurrent first callers, so each handler is registered a single time.
    static const std::shared_ptr<PXObjectRequestOperationLogger> logger = [] {
        auto made = std::make_shared<PXObjectRequestOperationLogger>();
        std::weak_ptr<PXObjectRequestOperationLogger> weak = made;
        auto center = NSNotificationCenter::defaultCenter();
        center->addObserver(
            made,
            [weak](const NSNotification& note) {
                auto self = weak.lock();
                auto operation = std::dynamic_pointer_cast<PXObjectRequestOperation>(note.object);
                if (self && operation) self->objectRequestOperationDidStart(operation);
            },
            PXObjectRequestOperationDidStartNotification, nullptr);
        center->addObserver(
            made,
            [weak](const NSNotification& note) {
                auto self = weak.lock();
                auto operation = std::dynamic_pointer_cast<PXObjectRequestOperation>(note.object);
                if (self && operation) self->objectRequestOperationDidFinish(operation, note.userInfo);
            },
            PXObjectRequestOperationDidFinishNotification, nullptr);
        return made;
    }();
    return logger;
}

// Gives an empty string for a status not in the table, including the 0 used when there was no
// response; summaryWithStatus relies on that to leave the phrase out.
std::string PXObjectRequestOperationLogger::reasonPhrase(long status) {
    static const std::map<long, const char*> phrases = {
        {100, "continue"}, {101, "switching protocols"}, {200, "no error"}, {201, "created"},
        {202, "accepted"}, {203, "non-authoritative information"}, {204, "no content"}, {205, "reset content"},
        {206, "partial content"}, {300, "multiple choices"}, {301, "moved permanently"}, {302, "found"},
        {303, "see other"}, {304, "not modified"}, {305, "use proxy"}, {307, "temporarily redirected"},
        {400, "bad request"}, {401, "unauthorized"}, {402, "payment required"}, {403, "forbidden"},
        {404, "not found"}, {405, "method not allowed"}, {406, "unacceptable"}, {407, "proxy authentication required"},
        {408, "request timed out"}, {409, "conflict"}, {410, "no longer exists"}, {411, "length required"},
        {412, "precondition failed"}, {413, "request too large"}, {414, "requested URL too long"},
        {415, "unsupported media type"}, {416, "requested range not satisfiable"}, {417, "expectation failed"},
        {500, "internal server error"}, {501, "unimplemented"}, {502, "bad gateway"}, {503, "service unavailable"},
        {504, "gateway timed out"}, {505, "unsupported version"}};
    auto found = phrases.find(status);
    return found == phrases.end() ? "" : found->second;
}

// With status 200, 3 objects and times 0.25, 0.01 and 0.3 the text is "(200 no error / 3 objects)
// [request=0.2500s mapping=0.0100s total=0.3000s]". Without a phrase a single space remains, as in
// "(0 / 0 objects)".
std::string PXObjectRequestOperationLogger::summaryWithStatus(long status, size_t objects, double request,
                                                              double mapping, double total) {
    const std::string phrase = reasonPhrase(status);
    const std::string statusPart = phrase.empty() ? " " : " " + phrase + " ";
    char text[256];
    // snprintf cuts the text at 255 characters instead of writing past the buffer.
    std::snprintf(text, sizeof text, "(%ld%s/ %zu objects) [request=%.04fs mapping=%.04fs total=%.04fs]", status,
                  statusPart.c_str(), objects, request, mapping, total);
    return text;
}

void PXObjectRequestOperationLogger::objectRequestOperationDidStart(
    const std::shared_ptr<PXObjectRequestOperation>& operation) {
    operation->loggerStartTime_ = KVClock::wallNow();
}

void PXObjectRequestOperationLogger::objectRequestOperationDidFinish(
    const std::shared_ptr<PXObjectRequestOperation>& operation, const UserInfo& userInfo) {
    const double total = KVClock::wallNow() - operation->loggerStartTime_;
    const auto requestStarted = momentIn(userInfo, "reqeustStartedAt");
    const auto mappingStarted = momentIn(userInfo, "mappingStartedAt");
    const auto mappingFinished = momentIn(userInfo, "mappingFinishedAt");
    // The request time runs until mapping starts. With moments 100.0, 100.4 and 100.5 the request
    // takes 0.4 s and the mapping 0.1 s; a missing end of either span makes that span 0.
    const double request = mappingStarted && requestStarted ? *mappingStarted - *requestStarted : 0;
    const double mapping = mappingFinished && mappingStarted ? *mappingFinished - *mappingStarted : 0;
    const auto& http = operation->HTTPRequestOperation();
    auto response = http->response();
    const size_t objects = operation->mappingResult() ? operation->mappingResult()->array.size() : 0;
    const std::string summary =
        summaryWithStatus(response ? response->statusCode() : 0, objects, request, mapping, total);
    const auto& urlRequest = *http->request();
    const NSErrorPtr error = operation->error();
    LWN_LOG(3, "%s %s '%s' %s: %s", traceText(urlRequest).c_str(), urlRequest.HTTPMethod().c_str(),
            lw_logDescription(urlRequest.URL()).c_str(), summary.c_str(),
            error ? (error->domain + " " + std::to_string(error->code)).c_str() : "");
    // When the operation never reached mapping, the request time is 0, so the total between the
    // two notifications is reported instead.
    staticsRequestToAPMWithRequest(operation, request != 0 ? request : total);
}

nlohmann::json PXObjectRequestOperationLogger::tagsForResponseObject(const nlohmann::json& responseObject) {
    nlohmann::json tags = nlohmann::json::object();
    // The contains test must come first: operator[] on a const JSON object is undefined for a
    // missing key.
    if (!responseObject.is_object() || !responseObject.contains("code")) return tags;
    const nlohmann::json& code = responseObject["code"];
    if (code.is_number_integer()) tags["bizCode"] = std::to_string(code.get<int64_t>());
    else if (code.is_number())
        tags["bizCode"] = std::to_string(KVJSONInteger<long>(code).value_or(0));
    else if (code.is_string()) tags["bizCode"] = code.get<std::string>();
    return tags;
}

void PXObjectRequestOperationLogger::staticsRequestToAPMWithRequest(
    const std::shared_ptr<PXObjectRequestOperation>& operation, double elapsed) {
    if (!operation) return;
    // The block owns the operation and the elapsed time by value, so both remain valid even if it
    // runs after the caller has returned.
    LWNetworkingConfig::sharedInstance().lw_performBlockOnTribuneSerialQueue([operation, elapsed] {
        const auto& config = LWNetworkingConfig::sharedInstance();
        const auto& http = operation->HTTPRequestOperation();
        // A copy, because the URL may be replaced below for the metric alone.
        LWURLRequest request = *http->request();
        if (config.vdqRequestType && request.px_requestTypeName == config.vdqRequestType && request.URL()) {
            // Gateway requests are reported by the gateway's server id.
            auto params = config.lw_vdqParamsWithRequest(request);
            nlohmann::json serverId;
            if (params && params->is_object() && config.vdqRequestServerId)
                serverId = params->value(*config.vdqRequestServerId, nlohmann::json());
            // A string id is taken as it is, since dump would put quotes into the host; a numeric
            // id 7 becomes "7".
            const std::string host = serverId.is_string() ? serverId.get<std::string>() : serverId.dump();
            const auto url = request.URL();
            std::string rebuilt = "vdq://" + host + url->path();
            if (url->hasQuery()) rebuilt += "?" + url->query();
            if (auto vdq = NSURL::URLWithString(rebuilt)) request.setURL(vdq);
        }
        auto data = http->responseData();
        config.lw_tribuneCollectTraceMetricDataWith(
            request, http->response(), data ? std::string(data->begin(), data->end()) : std::string(),
            static_cast<int64_t>(elapsed * 1000), operation->error(), tracingValue(request, "tb_traceID"),
            request.tracingInteger("tb_spanID"), 0, tagsForResponseObject(operation->responseObject()), nlohmann::json());
    });
}
