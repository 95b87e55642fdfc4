// An operation queue as URL sessions use it: a place where delegate calls and
// completion handlers run, backed by a dispatch queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Runtime/Runtime.h"

class NSOperationQueue : public NSObject {
    OBJC_CLASS(NSOperationQueue, NSObject)
public:
    // Runs its operations on the main run loop.
    static std::shared_ptr<NSOperationQueue> mainQueue();

    // A queue over `underlying`; nullptr makes a new serial dispatch queue
    // (labelled "NSOperationQueue <address>" unless a name is given).
    explicit NSOperationQueue(dispatch_queue_t underlying = nullptr, const std::string& name = "");

    // Queues the block (never runs it inline, even from the queue's own thread).
    void addOperationWithBlock(std::function<void()> block);

    const dispatch_queue_t& underlyingQueue() const { return queue_; }
    std::string name() const { return dispatch_queue_get_label(queue_); }

private:
    dispatch_queue_t queue_;
};
