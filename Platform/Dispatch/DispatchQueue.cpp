/*
 * Keeps a per-thread stack of queue frames linked through outer; frames must be destroyed in
 * reverse order of creation.
 */
#include "Dispatch/DispatchQueue.h"

namespace kv::dispatch {

namespace {
thread_local QueueFrame* t_frame = nullptr;
}

QueueFrame::QueueFrame(const DispatchQueue* queue) : queue(queue), outer(t_frame) {
    t_frame = this;
}
QueueFrame::~QueueFrame() {
    t_frame = outer;
}
QueueFrame* QueueFrame::current() {
    return t_frame;
}

}  // namespace kv::dispatch
