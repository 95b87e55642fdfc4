// Internal to Platform/Media (KVVideoDecoder.cpp, AVPlayerItem.cpp): decodes
// a movie's video on its own thread into a bounded queue of pictures (at
// most `capacity` frames ahead of what is shown, so memory stays a few
// frames whatever the movie's length). The main thread takes the picture
// for the time it shows; exact seeks decode from the key frame before the
// time up to the frame that covers it.
//
// While the thread has work it owes (room in the queue, a seek) it counts
// as an activity of the main run loop, so a test that runs the loop until
// idle sees every frame the clock has reached.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/CGImage.h"

class KVMediaInput;

class KVVideoDecoder {
public:
    struct Frame {
        double time = 0;
        CGImageRef image;
    };
    struct Events {
        // Main queue: a frame came that the shown time was waiting for.
        std::function<void()> frameArrived;
        // Main queue: the seek numbered `generation` has its frame.
        std::function<void(uint64_t generation)> seekFinished;
        // Main queue: decoding cannot go on (damaged data, a movie cut short,
        // a dropped connection); the reason is one line for the log.
        std::function<void(const std::string& reason)> failed;
    };

    // Three frames ahead keep a 30 fps clock fed; more only hold further
    // full-size pictures that have left the processor's cache by the time
    // they are shown (a 720p frame is 3.7 MB).
    KVVideoDecoder(std::unique_ptr<KVMediaInput> input, Events events, size_t capacity = 3);
    ~KVVideoDecoder();
    KVVideoDecoder(const KVVideoDecoder&) = delete;
    KVVideoDecoder& operator=(const KVVideoDecoder&) = delete;

    // Main thread: the newest frame due at `seconds` (older ones are let go),
    // nullopt when none is due yet.
    std::optional<Frame> frameAt(double seconds);
    // Main thread: drops the queue and decodes toward `seconds`; answers the
    // seek's generation, which seekFinished reports.
    uint64_t seek(double seconds);
    // Frames decoded since the start (for tests and benchmarks).
    uint64_t decodedFrames() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
