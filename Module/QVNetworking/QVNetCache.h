// Empties the app's caches at logout.
#pragma once

// The caches the app keeps for the logged-in member. Linking this file also
// names the member's token header (QV-Token) as a credential to the URL
// cache, so answers fetched with it stay out of the cache unless the request
// asks (the base request's cached-data fallback), and then in memory only.
class QVNetCache {
public:
    // Removes every object of the app's key-value cache (the class method
    // "removeAllObjects" of the runtime class "QVStorage", when it is linked)
    // and every response of the shared URL cache. Cookies, the keychain and
    // the base headers stay.
    static void clearNetCache();
};
