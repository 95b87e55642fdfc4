#include "QVNetworking/QVNetCache.h"

#include "Net/NSURLCache.h"
#include "QVNetworking/QVNetConfig.h"
#include "Runtime/Runtime.h"

namespace {

// The member's token makes an answer the member's own: the URL cache keeps
// such answers only for requests that ask for it, and never on disk.
const bool kTokenIsACredential = [] {
    NSURLCache::addCredentialHeaderField(kQVHeaderToken);
    return true;
}();

}  // namespace

void QVNetCache::clearNetCache() {
    // The key-value store lives in a module built on this one: reach it by name.
    if (objc::Class* storage = objc::lookUpClass("QVStorage"); storage && storage->respondsToSelector("removeAllObjects")) {
        objc::sendClass<void()>(storage, "removeAllObjects");
    }
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
}
