// The delegate of one edge of a pull-to-refresh engine (see
// MSPullToRefreshController.h): the refresh views implement it to supply
// the edge's distances and to hear of its state.
#pragma once

#include "Graphics/CGGeometry.h"

// Edges: 0 top, 1 left, 2 bottom, 3 right. Sets of edges are bit masks with
// the bit 1 << direction.
inline constexpr long MSRefreshDirectionTop = 0;
inline constexpr long MSRefreshDirectionLeft = 1;
inline constexpr long MSRefreshDirectionBottom = 2;
inline constexpr long MSRefreshDirectionRight = 3;
inline constexpr unsigned MSRefreshDirectionMask(long direction) { return 1u << direction; }

class MSPullToRefreshController;

// Every call names the engine and the edge. The first four are required;
// the notices default to doing nothing.
class MSPullToRefreshDelegate {
public:
    virtual ~MSPullToRefreshDelegate() = default;

    // false: the engine ignores the edge on offset changes.
    virtual bool pullToRefreshControllerCanRefreshInDirection(MSPullToRefreshController* controller,
                                                              long direction) = 0;
    // How far past the edge the content must be pulled to arm the edge.
    virtual CGFloat pullToRefreshControllerRefreshableInsetForDirection(MSPullToRefreshController* controller,
                                                                       long direction) = 0;
    // Extra content inset kept at the edge while refreshing.
    virtual CGFloat pullToRefreshControllerRefreshingInsetForDirection(MSPullToRefreshController* controller,
                                                                      long direction) = 0;
    // Edge mode: how far before the content end the edge counts as reached.
    virtual CGFloat pullToRefreshControllerPromptingInsetForDirection(MSPullToRefreshController* controller,
                                                                     long direction) = 0;

    virtual void pullToRefreshControllerCanEngageRefreshDirection(MSPullToRefreshController*, long) {}
    virtual void pullToRefreshControllerDidDisengageRefreshDirection(MSPullToRefreshController*, long) {}
    virtual void pullToRefreshControllerDidEngageRefreshDirection(MSPullToRefreshController*, long) {}
    virtual void pullToRefreshControllerWillEndRefreshDirection(MSPullToRefreshController*, long) {}
    virtual void pullToRefreshControllerDidEndRefreshDirection(MSPullToRefreshController*, long) {}
    virtual void pullToRefreshControllerDidReachEdgeDirection(MSPullToRefreshController*, long) {}
    // percent: pulled distance / threshold (not clamped); offset: the
    // vertical origin of the visible bounds.
    virtual void pullToRefreshControllerRefreshPercentChangedOffsetDirection(MSPullToRefreshController*,
                                                                            double /*percent*/,
                                                                            CGFloat /*offset*/,
                                                                            long /*direction*/) {}
};
