// Transactions group changes to layers. While one is open (begin ... commit)
// and its actions are on, a change to a free-standing layer's frame, bounds
// or position animates from what is on screen to the new value over the
// transaction's duration (the layer's implicit action, keyed by the key
// path it animates). Outside any transaction, and for layers that back a
// view, values take effect at once, as the rest of the tree relies on.
// Transactions nest: an inner one starts with the outer one's settings and
// commit restores them. The setters act on the innermost open transaction
// and do nothing outside one. Main thread only.
#pragma once

#include <cstddef>

class CATransaction {
public:
    static void begin();
    static void commit();
    // Off: changes inside the transaction do not animate.
    static bool disableActions();
    static void setDisableActions(bool disable);
    // The implicit actions' duration; 0.25 s unless set.
    static double animationDuration();
    static void setAnimationDuration(double duration);

    // Whether a change made now gets an implicit animation.
    static bool kvImplicitActionsRun();
    // Open transactions (0 outside any).
    static size_t kvDepth();
};
