/*
 * Answers reverse-geocoding requests after a simulated delay, one at a time. `pending_` holds the
 * current request's handler and doubles as its identity: the delayed block answers only if its own
 * handler is still there, while cancelling takes the handler out and answers it with an error.
 */
#include "CoreLocation/CLGeocoder.h"

#include "CoreLocation/CLError.h"
#include "CoreLocation/KVLocationSimulator.h"
#include "Dispatch/Dispatch.h"

OBJC_REGISTER(CLGeocoder);

void CLGeocoder::reverseGeocodeLocation(const CLLocationPtr& location, CLGeocodeCompletionHandler completion) {
    cancelGeocode();
    auto handler = std::make_shared<CLGeocodeCompletionHandler>(std::move(completion));
    pending_ = handler;
    // Weak, so a waiting request does not keep the geocoder alive; if it is gone when the delay
    // ends, the handler is not called.
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    const auto coordinate = location ? location->coordinate() : CLLocationCoordinate2D{};
    const bool hasLocation = location != nullptr;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(KVLocationSimulator::geocodeDelay() * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [weakSelf, handler, coordinate, hasLocation] {
                       auto self = std::static_pointer_cast<CLGeocoder>(weakSelf.lock());
                       if (!self || self->pending_ != handler) return;
                       // Cleared before the handler runs, so the handler sees isGeocoding() as
                       // false and can start a new request without cancelling this one.
                       self->pending_.reset();
                       auto place = hasLocation ? KVLocationSimulator::placemarkFor(coordinate) : nullptr;
                       if (!*handler) return;
                       if (place) {
                           (*handler)({place}, nullptr);
                       } else {
                           (*handler)({}, NSError::errorWithDomain(kCLErrorDomain, kCLErrorGeocodeFoundNoResult));
                       }
                   });
}

void CLGeocoder::cancelGeocode() {
    auto handler = std::move(pending_);
    pending_.reset();
    if (handler && *handler) {
        auto h = handler;
        // Queued, not called directly, so the handler does not run inside cancelGeocode or the
        // request replacing it.
        dispatch_async(dispatch_get_main_queue(),
                       [h] { (*h)({}, NSError::errorWithDomain(kCLErrorDomain, kCLErrorGeocodeCanceled)); });
    }
}
