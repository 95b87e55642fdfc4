// Empties the app's caches at logout.
#pragma once

// The caches the app keeps for the logged-in member.
class QVNetCache {
public:
    // Removes every object of the app's key-value cache (the class method
    // "removeAllObjects" of the runtime class "QVStorage", when it is linked)
    // and every response of the shared URL cache. Cookies, the keychain and
    // the base headers stay.
    static void clearNetCache();
};
