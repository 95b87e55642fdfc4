// The day's session document on the API host, declared beside the choice of
// won reservations: a GET with no parameters of its own. No screen sends it;
// the entrance reads the same document through its own requests.
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVReservation/Entrance/QVReservationEntranceSessionRequest.h"

class QVReservationChooseRequest : public QVBaseRequest {
    OBJC_CLASS(QVReservationChooseRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVSessionAPIPath; }
};
