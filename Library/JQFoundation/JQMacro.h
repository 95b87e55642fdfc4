// The build flags and the block runners keyed on them. The flags are fixed
// when the app is built (compile definitions JQ_DEBUG_BUILD,
// JQ_ENTERPRISE_BUILD, JQ_APPCLIP_BUILD); the shipped build has all three off.
#pragma once

#include <functional>

class JQMacro {
public:
    static constexpr bool enterprise() {
#ifdef JQ_ENTERPRISE_BUILD
        return true;
#else
        return false;
#endif
    }
    static constexpr bool debug() {
#ifdef JQ_DEBUG_BUILD
        return true;
#else
        return false;
#endif
    }
    static constexpr bool appClip() {
#ifdef JQ_APPCLIP_BUILD
        return true;
#else
        return false;
#endif
    }

    // Runs the first block when the flag is on, else the second; a missing
    // block is skipped.
    static void debugExecute(const std::function<void()>& debugBlock, const std::function<void()>& elseBlock) {
        run(debug(), debugBlock, elseBlock);
    }
    static void enterpriseExecute(const std::function<void()>& enterpriseBlock,
                                  const std::function<void()>& elseBlock) {
        run(enterprise(), enterpriseBlock, elseBlock);
    }

private:
    static void run(bool flag, const std::function<void()>& whenOn, const std::function<void()>& whenOff) {
        const auto& block = flag ? whenOn : whenOff;
        if (block) block();
    }
};
