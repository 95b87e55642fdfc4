#pragma once

#include <functional>
#include <memory>

// Another event loop whose events the main run loop delivers, so that code
// on the main thread needs to turn one loop only (the web engine's main
// context is one). The run loop asks it to deliver what is ready each time
// it runs due work, and, while it has nothing of its own to do, waits in the
// source instead of sleeping, so the source's events arrive at once.
class RunLoopEventSource {
public:
    virtual ~RunLoopEventSource() = default;
    // Delivers the events that are ready now, without blocking; answers
    // whether any was delivered.
    virtual bool dispatchPending() = 0;
    // Blocks until one of its own events is ready and delivers it, until
    // wake() is called (also when called just before), or until `seconds`
    // pass, whichever comes first. Called on the main thread.
    virtual void wait(double seconds) = 0;
    // Ends a wait() in progress, or the next one, at once. Any thread.
    virtual void wake() = 0;
};

// The main thread's run loop. Blocks sent to the main queue, timers and
// delayed work run here, one at a time, on the thread that runs the loop.
// Its loops must be run by the main thread: running them on another thread
// aborts with a message.
class RunLoop {
public:
    static RunLoop& main();

    // Makes the calling thread the main thread (done once at start-up by the
    // application entry and by the test support). Until a thread is adopted,
    // the process's initial thread is the main one, and the first thread to
    // run the loop is adopted. Merely calling main() adopts nothing, so that
    // other threads may post to the loop or begin activities on it.
    void adoptCurrentThreadAsMain();

    // Runs due work until there is none: no queued main-queue block, no timer
    // or delayed work due at the current clock time, no background queue
    // busy, no registered activity outstanding. With the real clock it waits
    // (up to realTimeoutSeconds in real time) for background work and
    // activities; with the manual clock it never advances time itself.
    // Returns true when it became idle, false on time-out.
    bool runUntilIdle(double realTimeoutSeconds = 10.0);

    // Manual clock: advances the clock in steps to each pending timer /
    // delayed-work time within `seconds`, running the loop until idle at
    // each step, then to the end. Real clock: runs the loop for that long.
    void runFor(double seconds);

    // Runs until pred() holds or realTimeoutSeconds pass (real time); the
    // manual clock is not advanced. pred() is checked after each piece of
    // main-thread work and, while the loop waits, every few milliseconds
    // (it may watch state that does not wake the loop). Returns pred()'s
    // final value.
    bool runUntil(const std::function<bool()>& pred, double realTimeoutSeconds = 10.0);

    // Runs the loop until stop() is called (the application's main loop).
    // A stop() made while no run() is active ends the next run() at once,
    // so a stop sent during start-up is not lost.
    void run();
    void stop();

    // Outstanding work that will post back to the main queue (a network
    // request in flight, for instance): runUntilIdle waits for it.
    void beginActivity();
    void endActivity();

    // Earliest pending timer / delayed-work time (monotonic seconds), or a
    // negative value when none is pending.
    double nextFireTime() const;

    // Installs the event source the loop drives (nullptr removes it). One
    // source at a time; install it on the main thread.
    void setEventSource(std::shared_ptr<RunLoopEventSource> source);
    std::shared_ptr<RunLoopEventSource> eventSource() const;
};
