/*
 * Registers QVUserInfoRequest; its behaviour is given by the overrides in its header.
 */
#include "QVUser/QVUserInfoRequest.h"

OBJC_REGISTER(QVUserInfoRequest);
