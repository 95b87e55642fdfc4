/*
 * Keeps nested transactions as a stack of settings whose top the getters read and the setters
 * change. The bottom entry is permanent, so back() has an element to return and the depth is the
 * size minus one.
 */
#include "UIKit/CATransaction.h"

#include <vector>

namespace {

struct Settings {
    bool disableActions = false;
    double duration = 0.25;
};

// The open transactions, innermost last; the outermost settings stand for
// changes made outside any transaction.
std::vector<Settings>& stack() {
    static std::vector<Settings> transactions{Settings{}};
    return transactions;
}

}  // namespace

void CATransaction::begin() { stack().push_back(stack().back()); }

void CATransaction::commit() {
    // An unmatched commit is ignored, which protects the bottom entry.
    if (stack().size() > 1) stack().pop_back();
}

bool CATransaction::disableActions() { return stack().back().disableActions; }
void CATransaction::setDisableActions(bool disable) {
    // The guard keeps the bottom entry at its defaults, which the next outermost begin() copies.
    if (kvDepth() > 0) stack().back().disableActions = disable;
}
double CATransaction::animationDuration() { return stack().back().duration; }
void CATransaction::setAnimationDuration(double duration) {
    if (kvDepth() > 0) stack().back().duration = duration;
}

bool CATransaction::kvImplicitActionsRun() { return kvDepth() > 0 && !disableActions(); }
size_t CATransaction::kvDepth() { return stack().size() - 1; }
