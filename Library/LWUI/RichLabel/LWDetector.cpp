/*
 * Runs content handlers on a private serial queue and passes what they return to a result handler
 * on the main queue. The queued blocks and the detector share one State: its mutex guards the
 * handlers and the waiting list, while the two progress flags are atomics that are read without
 * it. A request leaves the waiting list when it starts, and from then on cancelling cannot reach
 * it.
 */
#include "LWUI/RichLabel/LWDetector.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "Dispatch/Dispatch.h"

struct LWDetector::State {
    dispatch_queue_t queue = dispatch_queue_create("com.lwui.label.detector");
    mutable std::mutex mutex;
    ContentHandler content;
    ResultHandler result;
    struct Operation {
        std::atomic<bool> cancelled{false};
    };
    std::vector<std::shared_ptr<Operation>> waiting;
    std::atomic<bool> detecting{false};
    std::atomic<bool> delivering{false};
};

LWDetector::LWDetector() : state_(std::make_shared<State>()) {}

LWDetector::~LWDetector() { cancleDetect(); }

bool LWDetector::isDetecting() const { return state_->detecting; }

bool LWDetector::isProcessingResultBlock() const { return state_->delivering; }

size_t LWDetector::pendingOperationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting.size();
}

void LWDetector::cancleDetect() {
    std::lock_guard lock(state_->mutex);
    for (const auto& op : state_->waiting) op->cancelled = true;
    state_->waiting.clear();
}

void LWDetector::asynDetectContentBlock(ContentHandler content, ResultHandler result) {
    {
        std::lock_guard lock(state_->mutex);
        state_->content = std::move(content);
        state_->result = std::move(result);
    }
    // Both calls lock the mutex themselves, and std::mutex is not recursive, so they must stay
    // outside the locked blocks.
    if (pendingOperationCount() > 0) cancleDetect();
    auto op = std::make_shared<State::Operation>();
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.push_back(op);
    }
    // The operation holds the state, not the detector: a detector released
    // while it runs lets it finish.
    std::shared_ptr<State> state = state_;
    dispatch_async(state->queue, [state, op] {
        ContentHandler content;
        {
            std::lock_guard lock(state->mutex);
            // Checked under the same lock as the removal, so a request is either still cancellable
            // or has started, never both.
            if (op->cancelled) return;
            std::erase(state->waiting, op);
            content = state->content;
        }
        state->detecting = true;
        std::optional<NSAttributedString> text = content ? content() : std::nullopt;
        // Blocks the serial queue until the result handler returns, so the next request cannot
        // start earlier and capturing text by reference works.
        dispatch_sync(dispatch_get_main_queue(), [&] {
            state->detecting = false;
            ResultHandler result;
            {
                std::lock_guard lock(state->mutex);
                result = state->result;
            }
            state->delivering = true;
            if (result) result(text);
            state->delivering = false;
        });
    });
}
