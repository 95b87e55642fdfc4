#include "Net/NSCachedURLResponse.h"

#include <utility>

#include "Dispatch/Dispatch.h"  // KVClock

NSCachedURLResponse::NSCachedURLResponse(std::shared_ptr<NSURLResponse> response, NSData data,
                                         NSURLCacheStoragePolicy storagePolicy)
    : response_(std::move(response)),
      data_(std::move(data)),
      storagePolicy_(storagePolicy),
      storedDate_(KVClock::wallNow()) {}
