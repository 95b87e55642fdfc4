/*
 * Creates a URL session on demand and hands out the same one until it is invalidated, after which
 * the next session() call builds another. The mutex guards the session pointer, and the destructor
 * cancels whatever session is left. Response checking is separate from this: it reads only the
 * acceptable sets and needs no session.
 */
#include "LWNetworking/Network/LWHTTPSessionManager.h"

#include "Net/NSHTTPURLResponse.h"
#include "Net/NSURLError.h"

std::shared_ptr<LWHTTPSessionManager> LWHTTPSessionManager::sharedManager() {
    // The heap-held pointer is not deleted, so the shared manager outlives static destruction and
    // its destructor does not cancel tasks at exit.
    static const auto* manager = new std::shared_ptr<LWHTTPSessionManager>(std::make_shared<LWHTTPSessionManager>());
    return *manager;
}

LWHTTPSessionManager::LWHTTPSessionManager(std::shared_ptr<NSURL> baseURL,
                                           std::shared_ptr<NSURLSessionConfiguration> configuration)
    : baseURL_(std::move(baseURL)),
      configuration_(configuration ? std::move(configuration)
                                   : NSURLSessionConfiguration::defaultSessionConfiguration()) {
    // Every object request makes a manager: the default set is built once and copied.
    static const std::set<long> kDefaultStatusCodes = [] {
        std::set<long> codes;
        // Codes arrive in rising order, so the end() hint makes each insertion constant time on
        // average.
        for (long status = 200; status < 300; ++status) codes.insert(codes.end(), status);
        codes.insert(304);
        return codes;
    }();
    acceptableStatusCodes = kDefaultStatusCodes;
}

LWHTTPSessionManager::~LWHTTPSessionManager() { invalidateSessionCancelingTasks(); }

std::shared_ptr<NSURLSession> LWHTTPSessionManager::session() {
    std::lock_guard lock(mutex_);
    if (!session_) {
        // Read only while no session exists, so a changed policy takes effect after an
        // invalidation. With no policy, the configuration keeps the certificates it already has.
        if (securityPolicy) configuration_->setPinnedCertificates(securityPolicy->pinnedCertificates);
        session_ = NSURLSession::sessionWithConfiguration(configuration_);
    }
    return session_;
}

void LWHTTPSessionManager::invalidateSessionCancelingTasks() {
    std::shared_ptr<NSURLSession> session;
    {
        std::lock_guard lock(mutex_);
        // The move leaves session_ null, so a repeated call does nothing, and the cancelling
        // happens outside the lock.
        session = std::move(session_);
    }
    if (session) session->invalidateAndCancel();
}

NSErrorPtr LWHTTPSessionManager::validateResponse(const std::shared_ptr<NSURLResponse>& response) const {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    // A null or non-HTTP response has no status to check and passes.
    if (!http) return nullptr;
    if (!acceptableStatusCodes.count(http->statusCode()))
        return NSError::errorWithDomain(
            LWNetworkingErrorDomain, LWNetworkingErrorUnacceptableStatus,
            {{NSLocalizedDescriptionKey, "Request failed: status " + std::to_string(http->statusCode())},
             {"statusCode", http->statusCode()}});
    // The status was checked first, so a 404 with a wrong type reports the status error. An empty
    // MIME type passes even when a set is given.
    if (acceptableContentTypes && !http->MIMEType().empty() && !acceptableContentTypes->count(http->MIMEType()))
        return NSError::errorWithDomain(
            LWNetworkingErrorDomain, LWNetworkingErrorUnacceptableContentType,
            {{NSLocalizedDescriptionKey, "Request failed: unacceptable content-type: " + http->MIMEType()}});
    return nullptr;
}
