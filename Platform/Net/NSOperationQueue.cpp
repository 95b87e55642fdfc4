/*
 * Runs blocks by handing them to a dispatch queue, either one supplied by the caller or a serial
 * one created here.
 */
#include "Net/NSOperationQueue.h"

#include <cstdio>

OBJC_REGISTER(NSOperationQueue);

// Created once, on first use; later calls share the same object.
std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue() {
    static const auto queue = std::make_shared<NSOperationQueue>(dispatch_get_main_queue());
    return queue;
}

NSOperationQueue::NSOperationQueue(dispatch_queue_t underlying, const std::string& name)
    : queue_(std::move(underlying)) {
    if (!queue_) {
        std::string label = name;
        if (label.empty()) {
            char buf[48];
            // The object's address tells unnamed queues apart by label.
            std::snprintf(buf, sizeof buf, "NSOperationQueue %p", static_cast<void*>(this));
            label = buf;
        }
        queue_ = dispatch_queue_create(label, DISPATCH_QUEUE_SERIAL);
    }
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
    dispatch_async(queue_, std::move(block));
}
