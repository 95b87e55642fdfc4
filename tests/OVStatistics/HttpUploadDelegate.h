// A statistics delegate that posts each batch to the local tracking host over
// real HTTP, as the app's delegate does, answering true on the envelope's
// code 2000. Shared by the kill tests and their child program.
#pragma once

#include <string>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSURL.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionDataTask.h"
#include "OVStatistics/OVStatisticsDelegate.h"

namespace ovstest {

// Sends a batch of events as a JSON POST and reports through the completion whether the host
// accepted it. Normal and realtime uploads take the same path through post, and the realtime
// call's extra text is not used. The page given at construction is the answer to every question
// about the top page.
class HttpUploadDelegate : public OVStatisticsDelegate {
public:
    HttpUploadDelegate(std::string uploadURL, OVSPageSchemePtr page)
        : uploadURL_(std::move(uploadURL)), page_(std::move(page)) {}

    OVSPageSchemePtr ovsTopvcScheme() override { return page_; }
    void ovsUploadData(const nlohmann::json& envelope, OVSUploadCompletion complete) override {
        post(envelope, std::move(complete));
    }
    void ovsUploadRealtimeData(const nlohmann::json& envelope, const std::string&, OVSUploadCompletion complete) override {
        post(envelope, std::move(complete));
    }

private:
    void post(const nlohmann::json& envelope, OVSUploadCompletion complete) {
        auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(uploadURL_));
        request.setHTTPMethod("POST");
        request.setValue(std::string("application/json"), "Content-Type");
        const std::string body = envelope.dump();
        request.setHTTPBody(NSData(body.begin(), body.end()));
        request.setTimeoutInterval(60);
        // The lambda copies the completion because the request finishes after post has returned.
        auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
            request, [complete](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                                const NSErrorPtr& error) {
                // The cast gives null for a missing or non-HTTP response, which then counts as a
                // failed upload.
                auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
                bool ok = !error && http && http->statusCode() == 200 && data;
                if (ok) {
                    const nlohmann::json answer = KVJSONParse(*data);
                    // The object check has to come first, since value() throws on other JSON
                    // types. An object without a code reads as 0 and fails.
                    ok = answer.is_object() && answer.value("code", 0) == 2000;
                }
                complete(ok);
            });
        // A data task is created suspended; without this call the completion would never run.
        task->resume();
    }
    std::string uploadURL_;
    OVSPageSchemePtr page_;
};

}  // namespace ovstest
