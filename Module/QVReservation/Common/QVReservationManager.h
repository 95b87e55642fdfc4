// Lookups over the reservation cache that several screens share: the id of
// a reservation already made for a session and item, and the H5 result
// page of a session. Values pasted into the page URL are percent-encoded
// (RFC 3986 unreserved characters kept), so an id holding "&", "=" or "#"
// cannot change which parameters the page reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QVReservationManager {
public:
    QVReservationManager() = delete;

    // The decimal id of the first cached reservation of that session and
    // item; nullopt when there is none or its id is 0 or less.
    static std::optional<std::string> getReservationIdWithSessionId(int64_t sessionId,
                                                                    const std::optional<std::string>& itemCode);
    // An empty or missing shop id is replaced by the cached reservation's shop.
    static std::string getReserveUrlWithSessionId(int64_t sessionId, const std::optional<std::string>& itemCode,
                                                  const std::optional<std::string>& shopId = std::nullopt);
    // Percent-encoding of one query value.
    static std::string encodeQueryValue(const std::string& value);
};
