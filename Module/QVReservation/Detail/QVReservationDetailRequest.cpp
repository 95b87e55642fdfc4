/*
 * Registers the request class; its methods are all inline in the header.
 */
#include "QVReservation/Detail/QVReservationDetailRequest.h"

OBJC_REGISTER(QVReservationDetailRequest);
