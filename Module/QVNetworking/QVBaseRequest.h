// The base of every server call: one subclass per endpoint.
//
// A subclass overrides the hooks it needs (method, path, base URL,
// parameters, headers, envelope and data classes, timeout, cache use). Its
// own declared properties are its parameters: it answers them as a JSON
// object from modelToJSONObject(). A caller makes an instance (with
// std::make_shared: a start keeps the request alive until its response has
// been handled), sets its properties and calls startWithSuccess(success,
// failure).
//
// Each start builds the headers from the shared QVNetConfig, sends JSON over
// a session made for that start (pinned when the base URL is HTTPS), reads,
// parses and maps the response on the processing queue
// "com.QV.processing.queue", lets the network service registered under
// "QVNetServiceProtocol" see the outcome of calls to the API host (and only
// those: no other server can log the member out or force an upgrade), feeds
// the Date header of the first accepted response that has a usable one to
// QVNetTimeManager on the main thread, and calls back on the main thread.
// Requests may be started on any thread; none blocks the caller.
//
// A call passes through stages that each have their own file: encoding
// (QVRequestEncoding: URL, query or body, headers), the transfer, response
// serialising (QVResponseSerializer: status, content type, JSON, envelope,
// data object, the caller's error) and the debug log (QVRequestLogger, which
// masks credentials). This file ties them together: hooks, interception,
// the server clock, callbacks.
//
// Hooks of the "class" group describe the endpoint and must answer the same
// for every instance: the direct HTTP helpers ask them of a prototype made
// with the subclass's default constructor.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/KVMultipartFormData.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLSession.h"
#include "QVNetworking/QVDataClass.h"
#include "QVNetworking/QVNetBaseModel.h"
#include "QVNetworking/QVRequestEncoding.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVResponseSerializer.h"
#include "QVNetworking/QVRootClass.h"
#include "Runtime/Runtime.h"

// The processing queue's label.
inline const std::string kQVProcessingQueueLabel = "com.QV.processing.queue";

// The name under which the network service registers in QVMediator, and the
// selector of its interceptor: BOOL requestIntercept:httpCode:response:, in
// C++ bool(std::shared_ptr<QVBaseRequest> request, int64_t httpCode,
// std::shared_ptr<QVNetBaseModel> envelope), request and envelope possibly
// nullptr.
inline const std::string kQVNetServiceProtocol = "QVNetServiceProtocol";
inline const std::string kQVRequestInterceptSelector = "requestIntercept:httpCode:response:";

class QVBaseRequest;
// The interceptor's signature in the runtime's method table.
using QVRequestInterceptSignature = bool(const std::shared_ptr<QVBaseRequest>& request, int64_t httpCode,
                                         const std::shared_ptr<QVNetBaseModel>& response);

// success: (task, envelope, data object). The data object is the mapped
// object of the data class (read it with QVDataObject<T>), else the
// envelope's raw `data` as nlohmann::json (read it with QVRawData).
using QVRequestSuccessBlock = std::function<void(const std::shared_ptr<NSURLSessionDataTask>& task,
                                                 const std::shared_ptr<QVNetBaseModel>& envelope,
                                                 const std::any& data)>;
// failure: (task, error). The error carries the text to show (read it with
// QVErrorMessage), a code and no user information. The task is nullptr when
// none could be made.
using QVRequestFailureBlock =
    std::function<void(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error)>;
// Upload progress of a multipart body: bytes sent so far and bytes in all.
using QVRequestProgressBlock = std::function<void(int64_t completedUnitCount, int64_t totalUnitCount)>;
// Appends the parts of a multipart body.
using QVMultipartBodyBlock = std::function<void(KVMultipartFormData& formData)>;

// The HTTP client's security policy: with certificates, they are the only
// trust anchors, the chain must contain one of them and the host name must
// match; without, the standard trust evaluation with host-name checking.
struct QVSecurityPolicy {
    std::optional<std::vector<NSData>> pinnedCertificates;
    bool validatesDomainName = true;
};

class QVBaseRequest : public NSObject {
    OBJC_CLASS(QVBaseRequest, NSObject)
public:
    QVBaseRequest() = default;
    ~QVBaseRequest() override;

    // ------------------------------------------------ hooks of the class

    // HTTP method; nullopt also means "POST". Default "POST".
    virtual std::optional<std::string> requestType() const;
    // Path of the endpoint; when given, the instance requestPath() is not
    // asked. Default nullopt.
    virtual std::optional<std::string> classRequestPath() const;
    // Base URL the path is resolved against. Default: QVNetConfig's API host.
    virtual std::string baseURLString() const;
    // First header layer. Default: a copy of QVNetConfig's base headers.
    virtual HTTPHeaderFields requestBaseHeader() const;
    // Class of the whole body. Default QVNetBaseModel.
    virtual QVRootClass responseRootMapping() const;
    // Class of the envelope's `data`. Default: the plain dictionary class.
    virtual QVDataClass responseDataMapping() const;
    // Declared for subclasses; pinning follows the base URL's scheme.
    virtual bool needSecurityPolicy() const;
    // Default NSURLRequestUseProtocolCachePolicy.
    virtual NSURLRequestCachePolicy cachePolicy() const;
    // True: a failed call may be answered from the shared URL cache. It also
    // lets the cache keep the answer when it was fetched with the member's
    // token, in memory only: such answers never reach the disk.
    virtual bool useCachedData() const;
    // Seconds. Default 10.
    virtual double timeoutInterval() const;

    // ------------------------------------------------ hooks of the instance

    // Path used when classRequestPath() gives nullopt; nullopt is "".
    // Default "/xhr/item/".
    virtual std::optional<std::string> requestPath() const;
    // True (default): the declared properties form the first parameter layer.
    virtual bool needYYModelParams() const;
    // The declared properties as a JSON object (nil ones left out). Default {}.
    virtual nlohmann::json modelToJSONObject() const;
    // Second parameter layer (a value that is not an object is skipped).
    virtual nlohmann::json requestParams() const;
    // Last header layer: request-specific headers.
    virtual HTTPHeaderFields requestHeader() const;
    // True (default): the debug log shows the call's parameters and answer.
    // A request that carries identity data (names, ID numbers, card
    // pictures) answers false: its log lines name the call and its outcome
    // but show neither.
    virtual bool debugLogsBodies() const { return true; }

    // ------------------------------------------------ calls

    // Builds and sends the request; answers the task, already resumed (also
    // kept as baseRequestTask()), or nullptr when the request could not be
    // made (the failure callback then gets the reason with code 0). Either
    // callback may be empty. The callbacks hold this request until the
    // response has been handled.
    std::shared_ptr<NSURLSessionDataTask> startWithSuccess(QVRequestSuccessBlock success,
                                                           QVRequestFailureBlock failure);
    // Cancels the last start's task (its failure path then runs).
    void cancleTask();
    // The "Date" header of the last start's response; nullopt when none.
    std::optional<std::string> getResponseDate() const;
    // The task of the most recent start.
    std::shared_ptr<NSURLSessionDataTask> baseRequestTask() const;

    // The policy built from QVNetConfig's certificate set.
    static std::shared_ptr<const QVSecurityPolicy> securityPolicy();

    // Answers a failed call from the shared URL cache: true when the task's
    // request has a cached envelope with code 2000 and a success callback
    // was given (it is then called on the main thread); false otherwise.
    static bool cachedResponse(const std::shared_ptr<NSURLSessionDataTask>& task, const QVRootClass& rootClass,
                               const QVDataClass& dataClass, const QVRequestSuccessBlock& success);

    // The concurrent processing queue, made once.
    static dispatch_queue_t processingQueue();

    // ------------------------------------------------ direct HTTP helpers
    //
    // One call from arguments, without a subclass. The receiver R (this class
    // or a subclass) supplies base URL, base headers, timeout, envelope
    // class and what else the arguments leave open. "QV-Request-ID" and
    // "QV-Network-Type" are set after the caller's headers. The server clock
    // is never judged; the interceptor sees a nil request.

    struct HTTPCall {
        std::string method;  // "GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"
        std::optional<std::string> path;
        std::optional<std::string> baseURL;       // nullopt: the receiver's baseURLString
        std::optional<HTTPHeaderFields> headers;  // after the base headers
        std::optional<nlohmann::json> params;     // nullopt: {}
        bool security = false;                    // pin when the base URL is HTTPS
        QVDataClass resMapping;
        bool useCachedData = false;
        NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy;
        QVMultipartBodyBlock constructingBody;  // set: a multipart POST
        QVRequestProgressBlock progress;
    };
    // The full forms of every method, asked of a receiver instance.
    static void sendHTTPCall(const QVBaseRequest& receiver, HTTPCall call, QVRequestSuccessBlock success,
                             QVRequestFailureBlock failure);
    // http_ORG: always a form-encoded POST without per-request headers,
    // timeout or cache policy; failures keep the client's own error unless
    // the body is an envelope.
    static void sendORGCall(const QVBaseRequest& receiver, HTTPCall call, QVRequestSuccessBlock success,
                            QVRequestFailureBlock failure);

    // The receiver's class hooks, from one prototype per class.
    template <class R>
    static const R& classPrototype() {
        static const std::shared_ptr<R> prototype = std::make_shared<R>();
        return *prototype;
    }

    // QV_HTTP_FULL_FORM(NAME, METHOD) writes two static member templates
    // named NAME: the full form (path, baseURL, headers, params, security,
    // resMapping, useCachedData, cachePolicy, success, failure) and the short
    // form (path, params, resMapping, useCachedData, success, failure). Used
    // below, it generates these public helpers, each in both forms:
    //   QVBaseRequest::http_GET     ("GET")
    //   QVBaseRequest::http_POST    ("POST"; the two multipart http_POST
    //                                overloads further down are written out)
    //   QVBaseRequest::http_PUT     ("PUT")
    //   QVBaseRequest::http_PATCH   ("PATCH")
    //   QVBaseRequest::http_DELETE  ("DELETE")
    //   QVBaseRequest::http_HEAD    ("HEAD")
    // http_ORG, the form-encoded POST, is written out after them. The macro
    // is undefined again right after its uses.
#define QV_HTTP_FULL_FORM(NAME, METHOD)                                                                           \
    template <class R = QVBaseRequest>                                                                           \
    static void NAME(const std::optional<std::string>& path, const std::optional<std::string>& baseURL,         \
                     const std::optional<HTTPHeaderFields>& headers, const std::optional<nlohmann::json>& params, \
                     bool security, QVDataClass resMapping, bool useCachedData,                                  \
                     NSURLRequestCachePolicy cachePolicy, QVRequestSuccessBlock success,                          \
                     QVRequestFailureBlock failure) {                                                             \
        sendHTTPCall(classPrototype<R>(),                                                                        \
                     HTTPCall{METHOD, path, baseURL, headers, params, security, std::move(resMapping),            \
                              useCachedData, cachePolicy, {}, {}},                                                \
                     std::move(success), std::move(failure));                                                    \
    }                                                                                                            \
    /* The short form: the full form on QVBaseRequest itself, with R's cache policy. */                          \
    template <class R = QVBaseRequest>                                                                           \
    static void NAME(const std::optional<std::string>& path, const std::optional<nlohmann::json>& params,        \
                     QVDataClass resMapping, std::same_as<bool> auto useCachedData,                              \
                     QVRequestSuccessBlock success,                                                              \
                     QVRequestFailureBlock failure) {                                                             \
        NAME<QVBaseRequest>(path, std::nullopt, std::nullopt, params, false, std::move(resMapping),              \
                            useCachedData, classPrototype<R>().cachePolicy(), std::move(success),                \
                            std::move(failure));                                                                 \
    }

    QV_HTTP_FULL_FORM(http_GET, "GET")
    QV_HTTP_FULL_FORM(http_POST, "POST")
    QV_HTTP_FULL_FORM(http_PUT, "PUT")
    QV_HTTP_FULL_FORM(http_PATCH, "PATCH")
    QV_HTTP_FULL_FORM(http_DELETE, "DELETE")
    QV_HTTP_FULL_FORM(http_HEAD, "HEAD")
#undef QV_HTTP_FULL_FORM

    // The full multipart POST: params become form fields ahead of the parts
    // the body block appends.
    template <class R = QVBaseRequest>
    static void http_POST(const std::optional<std::string>& path, const std::optional<std::string>& baseURL,
                          const std::optional<HTTPHeaderFields>& headers, const std::optional<nlohmann::json>& params,
                          bool security, QVDataClass resMapping, bool useCachedData,
                          NSURLRequestCachePolicy cachePolicy, QVMultipartBodyBlock constructingBody,
                          QVRequestProgressBlock progress, QVRequestSuccessBlock success,
                          QVRequestFailureBlock failure) {
        sendHTTPCall(classPrototype<R>(),
                     HTTPCall{"POST", path, baseURL, headers, params, security, std::move(resMapping), useCachedData,
                              cachePolicy, constructingBody ? std::move(constructingBody) : [](KVMultipartFormData&) {},
                              std::move(progress)},
                     std::move(success), std::move(failure));
    }
    // The short multipart POST (the feedback upload): R's base URL and base
    // headers, never pinned, cache policy 0, no cached-data fallback.
    template <class R = QVBaseRequest>
    static void http_POST(const std::optional<std::string>& path, const std::optional<nlohmann::json>& params,
                          QVDataClass resMapping, QVMultipartBodyBlock constructingBody,
                          QVRequestSuccessBlock success, QVRequestFailureBlock failure) {
        http_POST<R>(path, std::nullopt, std::nullopt, params, false, std::move(resMapping), false,
                     NSURLRequestUseProtocolCachePolicy, std::move(constructingBody), nullptr, std::move(success),
                     std::move(failure));
    }
    // A form-encoded POST whatever its name.
    template <class R = QVBaseRequest>
    static void http_ORG(const std::optional<std::string>& path, const std::optional<std::string>& baseURL,
                         const std::optional<HTTPHeaderFields>& headers, const std::optional<nlohmann::json>& params,
                         bool security, QVDataClass resMapping, bool useCachedData,
                         NSURLRequestCachePolicy cachePolicy, QVRequestSuccessBlock success,
                         QVRequestFailureBlock failure) {
        sendORGCall(classPrototype<R>(),
                    HTTPCall{"POST", path, baseURL, headers, params, security, std::move(resMapping), useCachedData,
                             cachePolicy, {}, {}},
                    std::move(success), std::move(failure));
    }

private:
    mutable std::mutex taskMutex_;
    std::shared_ptr<NSURLSessionDataTask> baseRequestTask_;
};
