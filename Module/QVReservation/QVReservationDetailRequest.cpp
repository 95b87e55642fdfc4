#include "QVReservation/QVReservationDetailRequest.h"

OBJC_REGISTER(QVReservationDetailRequest);
