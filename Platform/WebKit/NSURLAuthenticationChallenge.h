// A server's request for credentials as the web view's navigation delegate
// hears it (HTTP basic, digest and the like), with the protection space it
// names, the credential an answer gives and the dispositions of an answer.
#pragma once

#include <string>

// How a challenge is answered.
enum class NSURLSessionAuthChallengeDisposition {
    UseCredential = 0,           // with the credential given
    PerformDefaultHandling = 1,  // as if there were no delegate: no credential is sent
    CancelAuthenticationChallenge = 2,  // the load fails (cancelled)
    RejectProtectionSpace = 3,   // this space is declined; the load goes on without it
};

inline constexpr const char* NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* NSURLAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
inline constexpr const char* NSURLAuthenticationMethodNTLM = "NSURLAuthenticationMethodNTLM";
inline constexpr const char* NSURLAuthenticationMethodNegotiate = "NSURLAuthenticationMethodNegotiate";
inline constexpr const char* NSURLAuthenticationMethodClientCertificate = "NSURLAuthenticationMethodClientCertificate";
inline constexpr const char* NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

enum class NSURLCredentialPersistence { None = 0, ForSession = 1, Permanent = 2 };

// A user name and password.
struct NSURLCredential {
    std::string user;
    std::string password;
    NSURLCredentialPersistence persistence = NSURLCredentialPersistence::None;

    static NSURLCredential credentialWithUserPasswordPersistence(std::string user, std::string password,
                                                                 NSURLCredentialPersistence persistence) {
        return {std::move(user), std::move(password), persistence};
    }
};

// Where the credential is asked for.
struct NSURLProtectionSpace {
    std::string host;
    int port = 0;
    std::string protocol;  // "https", "http"
    std::string realm;
    std::string authenticationMethod;  // one of NSURLAuthenticationMethod…
    bool isProxy = false;
};

class NSURLAuthenticationChallenge {
public:
    NSURLAuthenticationChallenge(NSURLProtectionSpace space, long previousFailureCount)
        : space_(std::move(space)), previousFailureCount_(previousFailureCount) {}

    const NSURLProtectionSpace& protectionSpace() const { return space_; }
    // How many answers for this space the server has already refused.
    long previousFailureCount() const { return previousFailureCount_; }

private:
    NSURLProtectionSpace space_;
    long previousFailureCount_ = 0;
};
