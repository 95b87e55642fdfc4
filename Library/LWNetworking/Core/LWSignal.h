// A small reactive stream for composing requests: values, then completion or
// one error; a subscription can be disposed of, which stops the work behind
// it. Cold signals start their work per subscriber; replay() starts it once,
// now, and hands every subscriber the same outcome; replayLazily() does the
// same from its first subscriber on.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Foundation/NSError.h"

using LWDisposable = std::function<void()>;

// A signal is a small handle on a shared subscribe block, so copies are cheap and run the same
// block. Apart from replay(), which subscribes at once, the operators only wrap a copy of their
// source in a new block, and nothing runs until someone subscribes to the result.
template <class T>
class LWSignal {
public:
    using Next = std::function<void(const T&)>;
    using Error = std::function<void(const NSErrorPtr&)>;
    using Completed = std::function<void()>;
    using SubscribeBlock = std::function<LWDisposable(Next, Error, Completed)>;

    LWSignal() = default;
    static LWSignal create(SubscribeBlock block) {
        LWSignal signal;
        signal.block_ = std::make_shared<SubscribeBlock>(std::move(block));
        return signal;
    }
    explicit operator bool() const { return block_ != nullptr; }

    // Missing handlers are replaced by ones that do nothing, so a subscribe block may call all
    // three without testing them. A default-made signal has no block: subscribing to it calls no
    // handler, ever, so an operator waiting for its completion waits forever.
    LWDisposable subscribe(Next next, Error error = nullptr, Completed completed = nullptr) const {
        if (!block_) return [] {};
        return (*block_)(
            next ? next : [](const T&) {}, error ? error : [](const NSErrorPtr&) {}, completed ? completed : [] {});
    }

    // Subscribes once, now; later subscribers get the recorded outcome.
    LWSignal replay() const {
        // Held jointly by the source's handlers and the returned signal's block, so the recording
        // outlives the signal replay() was called on. The waiting list holds the subscribers that
        // came before the end.
        struct State {
            std::mutex mutex;
            std::vector<T> values;
            std::optional<NSErrorPtr> error;
            bool completed = false;
            std::vector<std::tuple<Next, Error, Completed>> waiting;
        };
        auto state = std::make_shared<State>();
        subscribe(
            [state](const T& value) {
                // Handlers are copied under the lock and called after it is released. The mutex is
                // not recursive, so a handler that subscribes to the same replayed signal would
                // otherwise deadlock.
                std::vector<Next> targets;
                {
                    std::lock_guard lock(state->mutex);
                    state->values.push_back(value);
                    for (auto& w : state->waiting) targets.push_back(std::get<0>(w));
                }
                for (auto& target : targets) target(value);
            },
            [state](const NSErrorPtr& error) {
                std::vector<std::tuple<Next, Error, Completed>> waiting;
                {
                    std::lock_guard lock(state->mutex);
                    state->error = error;
                    // Swapping empties the list, so each waiting subscriber hears of the end once
                    // and its handlers are released afterwards.
                    waiting.swap(state->waiting);
                }
                for (auto& w : waiting) std::get<1>(w)(error);
            },
            [state] {
                std::vector<std::tuple<Next, Error, Completed>> waiting;
                {
                    std::lock_guard lock(state->mutex);
                    state->completed = true;
                    waiting.swap(state->waiting);
                }
                for (auto& w : waiting) std::get<2>(w)();
            });
        return create([state](Next next, Error error, Completed completed) -> LWDisposable {
            std::vector<T> values;
            std::optional<NSErrorPtr> failed;
            bool done;
            {
                std::lock_guard lock(state->mutex);
                values = state->values;
                failed = state->error;
                done = state->completed;
                // Registering under the same lock as the copy leaves no gap: a value is either in
                // the copy or sent to the waiting entry, never both and never neither. With 1 and
                // 2 recorded, a new subscriber gets those two from the copy and 3 through the
                // list.
                if (!failed && !done) state->waiting.emplace_back(next, error, completed);
            }
            if (failed || done) {
                for (const T& value : values) next(value);
                if (failed)
                    error(*failed);
                else
                    completed();
            } else {
                for (const T& value : values) next(value);
            }
            return [] {};
        });
    }

    // As replay(), but the work starts with the first subscriber, not now.
    LWSignal replayLazily() const {
        struct Shared {
            std::once_flag once;
            LWSignal replayed;
        };
        LWSignal source = *this;
        auto shared = std::make_shared<Shared>();
        return create([source, shared](Next next, Error error, Completed completed) -> LWDisposable {
            // Concurrent first subscribers block here until replay() has returned, so replayed is
            // set before anyone reads it. A source that ends during this call loses nothing, since
            // the subscribe below delivers the recording.
            std::call_once(shared->once, [&] { shared->replayed = source.replay(); });
            return shared->replayed.subscribe(next, error, completed);
        });
    }

    // On error, subscribes again up to count more times; the last error passes on.
    LWSignal retry(int count) const {
        LWSignal source = *this;
        // With count 2 the source is subscribed to at most three times, with left at 2, 1 and 0.
        // Values go straight to next, so those sent by an attempt that later fails are not taken
        // back.
        return create([source, count](Next next, Error error, Completed completed) -> LWDisposable {
            auto current = std::make_shared<LWDisposable>();
            auto attempt = std::make_shared<std::function<void(int)>>();
            // The attempt holds itself only weakly; the pending error handler
            // keeps it alive while an attempt is in flight.
            std::weak_ptr<std::function<void(int)>> weakAttempt = attempt;
            *attempt = [source, next, error, completed, current, weakAttempt](int left) {
                // The strong pointer is captured by the error handler below; capturing it in the
                // function itself would form a cycle that is never freed.
                auto self = weakAttempt.lock();
                *current = source.subscribe(
                    next,
                    [error, self, left](const NSErrorPtr& e) {
                        if (left > 0 && self && *self)
                            (*self)(left - 1);
                        else
                            error(e);
                    },
                    completed);
            };
            (*attempt)(count);
            // Emptying the function makes the *self test in the error handler fail, so an error
            // that arrives after disposal starts no further attempt.
            return [current, attempt] {
                if (*current) (*current)();
                *attempt = nullptr;
            };
        });
    }

    // Every value of every signal; completes when all completed, fails with the first error.
    static LWSignal merge(std::vector<LWSignal> signals) {
        return create([signals](Next next, Error error, Completed completed) -> LWDisposable {
            struct State {
                std::mutex mutex;
                size_t remaining;
                bool ended = false;
            };
            auto state = std::make_shared<State>();
            // Must be set before the first subscribe, because a signal may complete while it is
            // being subscribed to.
            state->remaining = signals.size();
            // Without signals no completion would ever count down to zero, so the end is reported
            // here.
            if (signals.empty()) {
                completed();
                return [] {};
            }
            auto disposables = std::make_shared<std::vector<LWDisposable>>();
            for (const LWSignal& signal : signals) {
                disposables->push_back(signal.subscribe(
                    next,
                    [state, error](const NSErrorPtr& e) {
                        {
                            std::lock_guard lock(state->mutex);
                            // The flag lets one ending through: a second error, or a completion
                            // after an error, is dropped.
                            if (state->ended) return;
                            state->ended = true;
                        }
                        error(e);
                    },
                    [state, completed] {
                        {
                            std::lock_guard lock(state->mutex);
                            // For two signals the count goes from 2 to 1, which returns, then to
                            // 0, which completes.
                            if (state->ended || --state->remaining > 0) return;
                            state->ended = true;
                        }
                        completed();
                    }));
            }
            return [disposables] {
                for (auto& dispose : *disposables)
                    if (dispose) dispose();
            };
        });
    }

    // For each value, the signal the block makes from it, flattened; the
    // result completes when this and every inner signal completed.
    template <class U>
    LWSignal<U> flattenMap(std::function<LWSignal<U>(const T&)> block) const {
        LWSignal source = *this;
        return LWSignal<U>::create([source, block](typename LWSignal<U>::Next next, typename LWSignal<U>::Error error,
                                                   typename LWSignal<U>::Completed completed) -> LWDisposable {
            // The count starts at 1 for the source itself, and each value adds one for its inner
            // signal. Two values make 3; the source's completion and both inner ones bring it to
            // 0, in whatever order they come.
            struct State {
                std::mutex mutex;
                int active = 1;
                bool ended = false;
            };
            auto state = std::make_shared<State>();
            // Shared by the source and the inner signals, so the last of them to complete ends the
            // result.
            auto finishOne = [state, completed] {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->ended || --state->active > 0) return;
                    state->ended = true;
                }
                completed();
            };
            auto fail = [state, error](const NSErrorPtr& e) {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->ended) return;
                    state->ended = true;
                }
                error(e);
            };
            auto inner = std::make_shared<std::vector<LWDisposable>>();
            LWDisposable outer = source.subscribe(
                [state, block, next, fail, finishOne, inner](const T& value) {
                    {
                        std::lock_guard lock(state->mutex);
                        // Counted before the inner signal is subscribed to: one that completes at
                        // once takes the count from 2 back to 1, not to 0, and the result stays
                        // open for further values.
                        ++state->active;
                    }
                    inner->push_back(block(value).subscribe(next, fail, finishOne));
                },
                fail, finishOne);
            // The source is disposed of first, then the inner subscriptions it led to. A subscribe
            // block may return an empty function, hence the tests.
            return [outer, inner] {
                if (outer) outer();
                for (auto& dispose : *inner)
                    if (dispose) dispose();
            };
        });
    }

    // true when this signal completes, false when it fails (the error is
    // swallowed); its values are ignored.
    LWSignal<bool> succeeded() const {
        LWSignal source = *this;
        // The answer is sent as a value followed by completion in both cases, so a subscriber
        // needs no error handler. A source that never ends gives no answer.
        return LWSignal<bool>::create(
            [source](LWSignal<bool>::Next next, LWSignal<bool>::Error, LWSignal<bool>::Completed completed) {
                return source.subscribe(
                    nullptr,
                    [next, completed](const NSErrorPtr&) {
                        next(false);
                        completed();
                    },
                    [next, completed] {
                        next(true);
                        completed();
                    });
            });
    }

private:
    std::shared_ptr<SubscribeBlock> block_;
};
