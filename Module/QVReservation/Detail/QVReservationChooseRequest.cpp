/*
 * Registers the session document request class with the Objective-C style runtime.
 */
#include "QVReservation/Detail/QVReservationChooseRequest.h"

OBJC_REGISTER(QVReservationChooseRequest);
