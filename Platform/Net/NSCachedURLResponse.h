// A stored answer of the URL cache: the response, its body and how it may be kept.
#pragma once

#include <memory>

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
    // KVClock wall time at which the response was stored.
    double storedDate() const { return storedDate_; }

private:
    std::shared_ptr<NSURLResponse> response_;
    NSData data_;
    NSURLCacheStoragePolicy storagePolicy_;
    double storedDate_;
    friend class NSURLCache;
};
