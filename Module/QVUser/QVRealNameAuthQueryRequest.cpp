/*
 * Registers the query class with the runtime; its behaviour is defined inline.
 */
#include "QVUser/QVRealNameAuthQueryRequest.h"

OBJC_REGISTER(QVRealNameAuthQueryRequest);
