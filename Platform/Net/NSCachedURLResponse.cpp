/*
 * Pairs a response with its data and tracks its age.
 */
#include "Net/NSCachedURLResponse.h"

#include <algorithm>
#include <utility>

#include "Dispatch/Dispatch.h"  // KVClock

NSCachedURLResponse::NSCachedURLResponse(std::shared_ptr<NSURLResponse> response, NSData data,
                                         NSURLCacheStoragePolicy storagePolicy)
    : response_(std::move(response)),
      data_(std::move(data)),
      storagePolicy_(storagePolicy),
      storedDate_(KVClock::wallNow()),
      requestDate_(storedDate_),
      monotonicAnchor_(KVClock::monotonicNow()) {}

// Counts elapsed time on the monotonic clock, so changing the wall clock does not alter the age;
// the clamp keeps it from falling below ageAtAnchor_.
double NSCachedURLResponse::currentAge() const {
    return ageAtAnchor_ + std::max(0.0, KVClock::monotonicNow() - monotonicAnchor_);
}
