/*
 * Registers the four cart request classes in one source file, once each.
 */
#include "QVCart/QVCartDeleteRequest.h"
#include "QVCart/QVCartRequest.h"
#include "QVCart/QVCartSelectRequest.h"
#include "QVCart/QVCartUpdateCountRequest.h"

OBJC_REGISTER(QVCartRequest);
OBJC_REGISTER(QVCartSelectRequest);
OBJC_REGISTER(QVCartUpdateCountRequest);
OBJC_REGISTER(QVCartDeleteRequest);
