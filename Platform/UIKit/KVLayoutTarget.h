// What a constraint relation may be given: a view, an anchor, a number, a
// size, a point, the superview or a safe area.
#pragma once

#include <memory>
#include <type_traits>

#include "UIKit/KVLayoutAnchor.h"
#include "UIKit/UIView.h"

// What a relation may be given.
struct KVLayoutTarget {
    enum class Kind { View, Anchor, Number, Size, Point, Superview, SafeArea };
    Kind kind = Kind::Number;
    UIView* view = nullptr;
    std::weak_ptr<UIView> weakView;
    KVLayoutAnchor anchor;
    CGFloat number = 0;
    CGSize size{};
    CGPoint point{};

    KVLayoutTarget(UIView* v);
    template <class T, class = std::enable_if_t<std::is_base_of_v<UIView, T>>>
    KVLayoutTarget(const std::shared_ptr<T>& v) : KVLayoutTarget(static_cast<UIView*>(v.get())) {
        weakView = v;
    }
    KVLayoutTarget(const KVLayoutAnchor& a) : kind(Kind::Anchor), anchor(a) {}
    KVLayoutTarget(double n) : kind(Kind::Number), number(n) {}
    KVLayoutTarget(int n) : kind(Kind::Number), number(n) {}
    KVLayoutTarget(CGSize s) : kind(Kind::Size), size(s) {}
    KVLayoutTarget(CGPoint p) : kind(Kind::Point), point(p) {}
    static KVLayoutTarget superview() {
        KVLayoutTarget t(0.0);
        t.kind = Kind::Superview;
        return t;
    }
};
