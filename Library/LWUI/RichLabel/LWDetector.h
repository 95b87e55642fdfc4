// Runs a label's text processing off the main thread: one serial queue, at
// most one request waiting. A new request replaces the handlers and cancels
// requests that have not started; one that is running finishes and delivers
// its result through the result handler stored at that moment, synchronously
// on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Graphics/NSAttributedString.h"

class LWDetector {
public:
    using ContentHandler = std::function<std::optional<NSAttributedString>()>;
    using ResultHandler = std::function<void(const std::optional<NSAttributedString>&)>;

    LWDetector();
    // Cancels what has not started; a running request still delivers.
    ~LWDetector();
    LWDetector(const LWDetector&) = delete;
    LWDetector& operator=(const LWDetector&) = delete;

    bool isDetecting() const;
    bool isProcessingResultBlock() const;

    // Stores both handlers, cancels waiting requests, queues one.
    void asynDetectContentBlock(ContentHandler content, ResultHandler result);
    // Cancels every request that has not started.
    void cancleDetect();
    // Requests queued and not yet started.
    size_t pendingOperationCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
