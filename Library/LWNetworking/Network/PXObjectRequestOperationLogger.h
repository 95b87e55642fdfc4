// Watches every object request operation: keeps its start time, writes one
// summary line per finished request through LWNAdditionalLogger (level 3),
//   "<trace id> <method> '<scheme://host/path>' (<status> <reason> / <n>
//    objects) [request=…s mapping=…s total=…s]: <error>"
// and hands the request's timing, answer and trace values to the tracing hook
// (LWNetworkingConfig) on its serial queue. Lines name a request by method,
// host and path only: never its query, headers or body.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"
#include "Runtime/NSObject.h"

class PXObjectRequestOperation;

class PXObjectRequestOperationLogger : public NSObject {
public:
    // Made once, on the first request; it lives for the process.
    static std::shared_ptr<PXObjectRequestOperationLogger> sharedLogger();

    // The summary after "'<url>' ": status, reason, objects and times.
    static std::string summaryWithStatus(long status, size_t objects, double request, double mapping, double total);
    // The metric of one finished request, handed to the tracing hook.
    static void staticsRequestToAPMWithRequest(const std::shared_ptr<PXObjectRequestOperation>& operation,
                                               double elapsed);
    // The tags of an answer: its "code" as "bizCode" (numbers in decimal).
    static nlohmann::json tagsForResponseObject(const nlohmann::json& responseObject);
    // The standard reason phrase of a status code; "" when there is none.
    static std::string reasonPhrase(long status);

private:
    void objectRequestOperationDidStart(const std::shared_ptr<PXObjectRequestOperation>& operation);
    void objectRequestOperationDidFinish(const std::shared_ptr<PXObjectRequestOperation>& operation,
                                         const UserInfo& userInfo);
};
