#pragma once

#include <functional>
#include <memory>

// A run-loop timer on the main run loop.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(const std::shared_ptr<NSTimer>&)>;
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);
    void invalidate();
    bool isValid() const;
    double timeInterval() const;  // 0 for a non-repeating timer, as the platform answers
    void fire();                  // runs the block now; a repeating timer keeps its schedule
    // The next firing as a date (KVClock wall seconds); 0 once invalidated.
    double fireDate() const;
    // Moves the next firing to `date` (a past date fires at the next turn of
    // the loop); a repeating timer then goes on every interval from there.
    void setFireDate(double date);
    struct Impl;
    explicit NSTimer(std::shared_ptr<Impl> impl);
    ~NSTimer();

private:
    std::shared_ptr<Impl> impl_;
};
