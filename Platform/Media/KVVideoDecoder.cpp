#include "Media/KVVideoDecoder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Dispatch/Dispatch.h"
#include "Media/KVMediaInput.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// Two frame times this close are one instant (rounding of time bases).
constexpr double kEpsilon = 0.001;
}  // namespace

struct KVVideoDecoder::State {
    std::unique_ptr<KVMediaInput> input;
    Events events;
    size_t capacity;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Frame> queue;
    std::atomic<bool> stop{false};
    bool ended = false;
    bool failed = false;
    bool working = false;       // counted as a run-loop activity
    double waitingFor = -1;     // a shown time the queue has not reached
    uint64_t seekGeneration = 0;
    uint64_t doneGeneration = 0;
    double seekTarget = 0;
    bool seekPending = false;
    std::atomic<uint64_t> decoded{0};
    std::thread thread;

    void setWorking(bool on) {  // mutex held
        if (on == working) return;
        working = on;
        if (on) RunLoop::main().beginActivity();
        else RunLoop::main().endActivity();
    }

    void post(std::function<void()> block) { dispatch_async(dispatch_get_main_queue(), std::move(block)); }

    void fail(std::unique_lock<std::mutex>& lock, const std::string& reason) {
        failed = true;
        auto handler = events.failed;
        lock.unlock();
        if (handler) post([handler, reason] { handler(reason); });
        lock.lock();
    }

    // The next decoded frame into `frame`; -1 error, 0 end, 1 frame.
    int decodeNext(AVFrame* frame, std::string* reason) {
        const int rc = input->nextFrame(frame, reason);
        if (rc > 0) decoded.fetch_add(1);
        return rc;
    }

    // A decoded frame as a picture (the frame is let go); false when it
    // cannot be converted.
    bool picture(AVFrame* frame, Frame* out, std::string* reason) {
        out->time = input->seconds(frame);
        out->image = input->image(frame, true);
        av_frame_unref(frame);
        if (!out->image) *reason = "cannot convert a frame";
        return out->image != nullptr;
    }

    // One decoded frame as a picture; -1 error, 0 end, 1 frame.
    int decodeOne(AVFrame* frame, Frame* out, std::string* reason) {
        const int rc = decodeNext(frame, reason);
        if (rc <= 0) return rc;
        return picture(frame, out, reason) ? 1 : -1;
    }

    // The movie ended: a file whose frames stop well before its stated
    // length was cut short (a truncated download, a dropped connection).
    bool endedEarly(double lastTime) const {
        const auto& video = input->video();
        const double frame = video.frameRate > 0 ? 1.0 / video.frameRate : 0.1;
        return lastTime + std::max(0.5, 3 * frame) < input->info().duration;
    }

    void run() {
        AVFrame* frame = av_frame_alloc();
        AVFrame* held = av_frame_alloc();
        double lastTime = -1;
        std::unique_lock lock(mutex);
        while (!stop) {
            if (seekPending) {
                seekPending = false;
                const uint64_t generation = seekGeneration;
                const double target = seekTarget;
                queue.clear();
                ended = false;
                lock.unlock();
                input->seek(target);
                // The frames from the key frame up to the target are only
                // decoded; the one the target shows and the one after it
                // are the only ones made into pictures.
                std::optional<Frame> shown, next;
                std::string reason;
                int rc = 0;
                bool holding = false;
                for (;;) {
                    rc = decodeNext(frame, &reason);
                    if (rc <= 0 || stop) break;
                    if (input->seconds(frame) <= target + kEpsilon) {
                        av_frame_unref(held);
                        av_frame_move_ref(held, frame);
                        holding = true;
                        continue;
                    }
                    Frame f;
                    if (picture(frame, &f, &reason)) next = std::move(f);
                    else rc = -1;
                    break;
                }
                if (holding && !stop) {
                    Frame f;
                    if (picture(held, &f, &reason)) {
                        shown = std::move(f);
                    } else {
                        next.reset();
                        rc = -1;
                    }
                }
                av_frame_unref(held);
                lock.lock();
                if (seekPending || stop) continue;  // overtaken by a newer seek
                if (shown) queue.push_back(*shown);
                if (next) queue.push_back(*next);
                if (!queue.empty()) lastTime = queue.back().time;
                if (rc < 0) {
                    fail(lock, reason);
                } else if (rc == 0) {
                    ended = true;
                }
                doneGeneration = generation;
                auto handler = events.seekFinished;
                if (handler) post([handler, generation] { handler(generation); });
                continue;
            }
            if (failed || ended || queue.size() >= capacity) {
                setWorking(false);
                wake.wait(lock);
                continue;
            }
            setWorking(true);
            lock.unlock();
            Frame f;
            std::string reason;
            const int rc = decodeOne(frame, &f, &reason);
            lock.lock();
            if (seekPending || stop) continue;
            if (rc < 0) {
                fail(lock, reason);
            } else if (rc == 0) {
                if (endedEarly(lastTime)) fail(lock, "the movie ends before its stated length (cut short)");
                else ended = true;
            } else {
                lastTime = f.time;
                queue.push_back(std::move(f));
                if (waitingFor >= 0 && queue.back().time <= waitingFor + kEpsilon) {
                    waitingFor = -1;
                    auto handler = events.frameArrived;
                    if (handler) post(handler);
                }
            }
        }
        setWorking(false);
        lock.unlock();
        av_frame_free(&held);
        av_frame_free(&frame);
    }
};

KVVideoDecoder::KVVideoDecoder(std::unique_ptr<KVMediaInput> input, Events events, size_t capacity)
    : state_(std::make_shared<State>()) {
    state_->input = std::move(input);
    state_->events = std::move(events);
    state_->capacity = std::max<size_t>(2, capacity);
    {
        std::lock_guard lock(state_->mutex);
        state_->setWorking(true);  // the first frames are owed from the start
    }
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

KVVideoDecoder::~KVVideoDecoder() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable()) state_->thread.join();
}

std::optional<KVVideoDecoder::Frame> KVVideoDecoder::frameAt(double seconds) {
    std::lock_guard lock(state_->mutex);
    auto& q = state_->queue;
    if (state_->seekPending || state_->doneGeneration != state_->seekGeneration) return std::nullopt;
    while (q.size() >= 2 && q[1].time <= seconds + kEpsilon) q.pop_front();
    // Only the shown frame is left and the time has passed it: say so, so
    // that the next decoded frame is announced at once.
    if (q.size() <= 1 && !state_->ended && !state_->failed) state_->waitingFor = seconds;
    if (q.size() < state_->capacity && !state_->ended && !state_->failed) {
        // Marked here, not by the thread when it wakes: a loop run until idle
        // right after this must already see the work it owes.
        state_->setWorking(true);
        state_->wake.notify_all();
    }
    if (q.empty() || q.front().time > seconds + kEpsilon) return std::nullopt;
    return q.front();
}

uint64_t KVVideoDecoder::seek(double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->seekTarget = std::max(0.0, seconds);
    state_->seekPending = true;
    state_->failed = false;
    state_->waitingFor = -1;
    state_->setWorking(true);
    state_->wake.notify_all();
    return ++state_->seekGeneration;
}

uint64_t KVVideoDecoder::decodedFrames() const { return state_->decoded.load(); }
