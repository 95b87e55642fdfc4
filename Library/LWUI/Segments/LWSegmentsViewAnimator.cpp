/*
 * Registers the base indicator class and keeps its bar by weak reference.
 */
#include "LWUI/Segments/LWSegmentsViewAnimator.h"

#include "LWUI/Segments/LWSegmentsView.h"

OBJC_REGISTER(LWSegmentsViewAnimator);

LWSegmentsViewAnimator::LWSegmentsViewAnimator(const std::shared_ptr<LWSegmentsView>& segmentsView)
    : segmentsView_(segmentsView) {}
