/*
 * Registers the replicator class; its accessors are inline in the header.
 */
#include "UIKit/CAReplicatorLayer.h"

OBJC_REGISTER(CAReplicatorLayer);
