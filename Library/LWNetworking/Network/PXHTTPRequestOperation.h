// One HTTP operation per request: picks the inner operation by the request's
// type (the URL session transport when the type is empty or unknown),
// forwards to it, lets callers override the response and its data, and
// re-posts the inner operation's start and end as
// "PXHTTPRequestOperationDidStartNotification" and
// "PXHTTPRequestOperationDidFinishNotification" (object: the wrapper).
//
// A copy is a new operation of the same class over a copy of the request (its
// inner operation chosen again by the request's type), trusting what the
// original trusts and sending its credential. An archive records the
// wrapper's class, the inner operation's class name, the base URL and the
// request (address, method, header fields, body, timeout, request type and
// cache settings), so an unarchived operation can be sent again; mock answers
// and blocks stay out of archives.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "LWNetworking/Network/PXHTTPRequestOperationProtocol.h"
#include "Foundation/NSKeyedArchiver.h"
#include "LWNetworking/Network/LWHTTPSessionManager.h"

inline const char* const PXHTTPRequestOperationDidStartNotification = "PXHTTPRequestOperationDidStartNotification";
inline const char* const PXHTTPRequestOperationDidFinishNotification = "PXHTTPRequestOperationDidFinishNotification";

class PXHTTPRequestOperation : public NSObject, public NSCoding {
public:
    using Success = std::function<void(const std::shared_ptr<PXHTTPRequestOperation>& operation,
                                       const std::optional<NSData>& responseObject)>;
    using Failure =
        std::function<void(const std::shared_ptr<PXHTTPRequestOperation>& operation, const NSErrorPtr& error)>;

    static std::shared_ptr<PXHTTPRequestOperation> create(LWURLRequestPtr request,
                                                          std::shared_ptr<NSURL> baseURL = nullptr);
    ~PXHTTPRequestOperation() override;

    virtual void start();
    void cancel();
    // Forwarded to a URL session transport (see PXURLSessionOperation);
    // other transports ignore them.
    void pause();
    void resume();
    bool isPaused() const;
    bool isCancelled() const;
    virtual bool isFinished() const;
    const LWURLRequestPtr& request() const;
    virtual NSErrorPtr error() const;
    virtual std::optional<std::string> responseString();

    virtual std::optional<NSData> responseData() const;
    void setResponseData(std::optional<NSData> data) { responseData_ = std::move(data); }
    virtual std::shared_ptr<NSHTTPURLResponse> response() const;
    void setResponse(std::shared_ptr<NSHTTPURLResponse> response) { response_ = std::move(response); }

    void finishOperation();
    const PXHTTPRequestOperationProtocolPtr& httpRequestOperation() const { return httpRequestOperation_; }
    const std::string& requestClassName() const { return requestClassName_; }

    dispatch_queue_t completionQueue() const { return httpRequestOperation_->completionQueue(); }
    void setCompletionQueue(dispatch_queue_t queue) { httpRequestOperation_->setCompletionQueue(std::move(queue)); }
    dispatch_group_t completionGroup() const { return httpRequestOperation_->completionGroup(); }
    void setCompletionGroup(dispatch_group_t group) { httpRequestOperation_->setCompletionGroup(std::move(group)); }
    std::set<long> acceptableStatusCodes() const { return httpRequestOperation_->acceptableStatusCodes(); }
    void setAcceptableStatusCodes(std::set<long> codes) {
        httpRequestOperation_->setAcceptableStatusCodes(std::move(codes));
    }
    std::optional<std::set<std::string>> acceptableContentTypes() const {
        return httpRequestOperation_->acceptableContentTypes();
    }
    void setAcceptableContentTypes(std::optional<std::set<std::string>> types) {
        httpRequestOperation_->setAcceptableContentTypes(std::move(types));
    }
    std::optional<LWURLCredential> credential() const { return httpRequestOperation_->credential(); }
    void setCredential(std::optional<LWURLCredential> c) { httpRequestOperation_->setCredential(std::move(c)); }
    std::shared_ptr<const LWSecurityPolicy> securityPolicy() const;
    void setSecurityPolicy(std::shared_ptr<const LWSecurityPolicy> policy);

    virtual void setCompletionBlockWithSuccess(Success success, Failure failure);
    static bool canProcessRequest(const LWURLRequest&) { return true; }

    // --- copying and archiving
    virtual std::shared_ptr<PXHTTPRequestOperation> copy() const;
    // The credential and security policy of another operation.
    void copyTrustFrom(const PXHTTPRequestOperation& other);
    std::string codingClassName() const override { return "PXHTTPRequestOperation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // nullptr when the coder holds no request or names an unknown class.
    static std::shared_ptr<PXHTTPRequestOperation> operationWithCoder(const NSCoder& coder);
    const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }

protected:
    PXHTTPRequestOperation() = default;
    void setUp(LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL);
    void installCompletion(Success success, Failure failure);

private:
    std::optional<NSData> responseData_;
    std::shared_ptr<NSHTTPURLResponse> response_;
    PXHTTPRequestOperationProtocolPtr httpRequestOperation_;
    std::string requestClassName_;
    std::shared_ptr<NSURL> baseURL_;
    const NSObject* relayedFrom_ = nullptr;  // the inner operation whose notifications are re-posted
};

using PXHTTPRequestOperationPtr = std::shared_ptr<PXHTTPRequestOperation>;
