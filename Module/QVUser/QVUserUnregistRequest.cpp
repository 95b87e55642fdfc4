/*
 * Registers QVUserUnregistRequest; its behaviour is given by the overrides in its header.
 */
#include "QVUser/QVUserUnregistRequest.h"

OBJC_REGISTER(QVUserUnregistRequest);
