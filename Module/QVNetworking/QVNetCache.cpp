#include "QVNetworking/QVNetCache.h"

#include "Net/NSURLCache.h"
#include "Runtime/Runtime.h"

void QVNetCache::clearNetCache() {
    // The key-value store lives in a module built on this one: reach it by name.
    if (objc::Class* storage = objc::lookUpClass("QVStorage"); storage && storage->respondsToSelector("removeAllObjects")) {
        objc::sendClass<void()>(storage, "removeAllObjects");
    }
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
}
