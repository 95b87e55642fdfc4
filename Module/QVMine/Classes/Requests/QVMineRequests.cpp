/*
 * Registers the mine tab's request classes with the class runtime.
 */
#include "QVMine/Classes/Requests/QVMineRequests.h"

OBJC_REGISTER(QVMineOrderRequest);
OBJC_REGISTER(QVMineUserCoinRequest);
OBJC_REGISTER(QVMineServiceRequest);
