// The framework's HTTP transport: one request as one task of a session of its
// own (no URL cache), the body handed back as bytes. On the wire it adds the
// request's cache validators and its tracing headers; it posts a start and an
// end notification (object: the operation) on the main queue, and asks the
// tracing hook for a network diagnosis after a failure it did not cause.
//
// One operation sends once: a second start does nothing, and a cancel before
// start makes start report the cancellation instead of sending.
//
// A credential is never sent up front. It answers a Basic challenge (401
// with "WWW-Authenticate: Basic ...") once, by sending the request again with
// Basic authorization, and only when the challenge comes over HTTPS from the
// base URL's own scheme, host and port (lw_credentialMaySendTo) and the
// request brings no authorization of its own. Where a request was redirected
// the challenge is judged by the answer's URL, so a server that sends the
// request to another host never receives the credential. The start and end
// notifications are posted once for both transfers.
#pragma once

#include <memory>
#include <mutex>

#include "Foundation/NSStringEncoding.h"
#include "LWNetworking/Network/LWHTTPSessionManager.h"
#include "LWNetworking/Network/PXHTTPRequestOperationProtocol.h"
#include "Net/NSURLSessionTask.h"

inline const char* const kLWTaskDidResumeNotification = "LWNetworkingTaskDidResumeNotification";
inline const char* const kLWTaskDidCompleteNotification = "LWNetworkingTaskDidCompleteNotification";

class PXURLSessionOperation : public PXHTTPRequestOperationProtocol {
public:
    static std::shared_ptr<PXURLSessionOperation> create(LWURLRequestPtr request,
                                                         std::shared_ptr<NSURL> baseURL = nullptr);
    PXURLSessionOperation(LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL);
    ~PXURLSessionOperation() override;

    void start() override;
    void cancel() override;
    // Holds the transfer where it is (nothing more is sent or received, the
    // connection stays open) until resume. A request not yet sent waits
    // until resume; a start in between is kept and carried out by resume.
    void pause();
    void resume();
    void finishWithoutStarting() override;
    void setHTTPCompletionBlockWithSuccess(Success success, Failure failure) override;
    bool isExecuting() const;
    bool isPaused() const;
    bool isCancelled() const override;
    bool isFinished() const override;
    bool isReady() const { return true; }
    const LWURLRequestPtr& request() const override { return request_; }
    // The task of the transfer; nullptr before it is sent.
    std::shared_ptr<NSURLSessionTask> dataTask() const;
    NSErrorPtr error() const override;
    std::optional<NSData> responseData() const override;
    // The body as UTF-8 text, read in the answer's character set (UTF-8
    // when it names none, or one not known here); nullopt before the answer
    // or when the body is not valid in that character set.
    std::optional<std::string> responseString() override;
    // The answer's character set as a string encoding; 0 before the answer.
    NSStringEncoding responseStringEncoding();
    std::shared_ptr<NSHTTPURLResponse> response() const override;

    dispatch_queue_t completionQueue() const override { return sessionManager_->completionQueue; }
    void setCompletionQueue(dispatch_queue_t queue) override { sessionManager_->completionQueue = std::move(queue); }
    dispatch_group_t completionGroup() const override { return sessionManager_->completionGroup; }
    void setCompletionGroup(dispatch_group_t group) override { sessionManager_->completionGroup = std::move(group); }
    std::optional<LWURLCredential> credential() const override { return credential_; }
    void setCredential(std::optional<LWURLCredential> credential) override { credential_ = std::move(credential); }
    std::set<long> acceptableStatusCodes() const override { return sessionManager_->acceptableStatusCodes; }
    void setAcceptableStatusCodes(std::set<long> codes) override {
        sessionManager_->acceptableStatusCodes = std::move(codes);
    }
    std::optional<std::set<std::string>> acceptableContentTypes() const override {
        return sessionManager_->acceptableContentTypes;
    }
    void setAcceptableContentTypes(std::optional<std::set<std::string>> types) override {
        sessionManager_->acceptableContentTypes = std::move(types);
    }
    std::shared_ptr<const LWSecurityPolicy> securityPolicy() const { return sessionManager_->securityPolicy; }
    void setSecurityPolicy(std::shared_ptr<const LWSecurityPolicy> policy);
    bool hasSSLPinning = false;

    std::string httpRequestStartNotification() const override { return kLWTaskDidResumeNotification; }
    std::string httpRequestEndNotification() const override { return kLWTaskDidCompleteNotification; }

    // The request as sent: validators and tracing headers added.
    NSURLRequest customRequestWithOriginalRequest(const LWURLRequest& request) const;
    static bool isMultiPartRequest(const NSURLRequest& request);

private:
    void onCompleteTask(const std::shared_ptr<NSURLResponse>& response, const std::optional<NSData>& data,
                        NSErrorPtr error);
    void deliver(const std::function<void()>& block);
    void send();
    void sendWire(NSURLRequest request, bool first);
    // The request again with the credential, when this answer is a challenge
    // the credential may answer (see above); nullopt otherwise.
    std::optional<NSURLRequest> authenticatedRetry(const NSURLRequest& sent,
                                                   const std::shared_ptr<NSURLResponse>& response);

    const LWURLRequestPtr request_;
    const std::shared_ptr<LWHTTPSessionManager> sessionManager_;
    mutable std::recursive_mutex lock_;
    NSErrorPtr error_;
    std::optional<NSData> responseData_;
    std::optional<std::string> responseString_;
    NSStringEncoding responseStringEncoding_ = 0;
    std::shared_ptr<NSHTTPURLResponse> response_;
    std::shared_ptr<NSURLSessionTask> dataTask_;
    Success success_;
    Failure failure_;
    std::optional<LWURLCredential> credential_;
    bool started_ = false;
    bool paused_ = false;
    bool isInitiativeCancel_ = false;
    bool authenticated_ = false;  // the credential was sent once
    bool finished_ = false;
};
