// A stored answer of the URL cache: the response, its body and how it may be kept.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSData.h"
#include "Net/NSURLResponse.h"

enum NSURLCacheStoragePolicy : unsigned long {
    NSURLCacheStorageAllowed = 0,
    NSURLCacheStorageAllowedInMemoryOnly = 1,
    NSURLCacheStorageNotAllowed = 2,
};

class NSCachedURLResponse {
public:
    NSCachedURLResponse(std::shared_ptr<NSURLResponse> response, NSData data,
                        NSURLCacheStoragePolicy storagePolicy = NSURLCacheStorageAllowed);

    const std::shared_ptr<NSURLResponse>& response() const { return response_; }
    const NSData& data() const { return data_; }
    NSURLCacheStoragePolicy storagePolicy() const { return storagePolicy_; }
    // KVClock wall time at which the response was stored (for an answer the
    // cache keeps, the time it arrived), and the time its request went out.
    double storedDate() const { return storedDate_; }
    double requestDate() const { return requestDate_; }
    // How old the answer is now, in seconds, counted as HTTP counts a
    // response's age (its age on arrival, then the time it has been kept).
    // The time kept is measured on the monotonic clock, so setting the wall
    // clock back never makes an answer younger. An answer read back from disk
    // starts from its stored wall time; when that lies in the future (the
    // clock went back since) its age is infinite: it is stale.
    double currentAge() const;
    // How long the answer is fresh, in seconds, as HTTP counts it from its
    // fields and stored date; reckoned once, when the cache keeps the answer
    // (0 for one the cache has not kept, or one that is not HTTP's).
    double freshnessLifetime() const { return freshnessLifetime_; }
    // The request fields the answer's Vary names, as the request that fetched
    // it carried them (normalised; nullopt: not sent).
    using VaryFields = std::vector<std::pair<std::string, std::optional<std::string>>>;
    const VaryFields& varyFields() const { return varyFields_; }

private:
    std::shared_ptr<NSURLResponse> response_;
    NSData data_;
    NSURLCacheStoragePolicy storagePolicy_;
    double storedDate_;
    double requestDate_;
    double initialAge_ = 0;  // the corrected initial age, on arrival
    double freshnessLifetime_ = 0;
    // currentAge() = ageAtAnchor_ + (monotonic now - monotonicAnchor_).
    double ageAtAnchor_ = 0;
    double monotonicAnchor_;
    VaryFields varyFields_;
    // The credentials of the request that fetched it (a digest of the
    // credential fields it carried with a value; "" when none): the answer
    // serves only requests that carry the same ones.
    std::string credentialDigest_;
    friend class NSURLCache;
};
