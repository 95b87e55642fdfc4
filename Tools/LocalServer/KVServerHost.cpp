/*
 * Turns a host value into its short lowercase name.
 */
#include "LocalServer/KVServerHost.h"

std::string KVServerHostName(KVServerHost host) {
    switch (host) {
        case KVServerHost::API:
            return "api";
        case KVServerHost::H5:
            return "h5";
        case KVServerHost::CDN:
            return "cdn";
        case KVServerHost::Tracking:
            return "tracking";
        case KVServerHost::Pay:
            return "pay";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "?";
}
