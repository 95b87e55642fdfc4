// An answer the local server holds back until the test releases it, at the
// latest when the test ends, so that a failed test leaves no server thread
// waiting: a load that is surely still in flight when the test acts.
#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace kvtest {

class HeldAnswer {
public:
    HeldAnswer() = default;
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;
    ~HeldAnswer() { release(); }
    void release() {
        if (released_) return;
        released_ = true;
        gate_.set_value();
    }
    // For the server's handler: waits until released (bounded all the same).
    std::function<void()> waiter() const {
        return [opened = opened_] { opened.wait_for(std::chrono::seconds(30)); };
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> opened_ = gate_.get_future().share();
    bool released_ = false;
};

}  // namespace kvtest
