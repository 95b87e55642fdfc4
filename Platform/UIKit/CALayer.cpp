/*
 * Keeps a layer's geometry and its place in the sublayer tree. While the layer backs a live view,
 * the geometry accessors hand over to that view; otherwise bounds_, position_ and transform_ hold
 * the model and the frame is derived from them. A parent owns its sublayers through its list and
 * they point back weakly, so moving a layer has to change both ends.
 */
#include "UIKit/CALayer.h"

#include <algorithm>

#include "UIKit/CABasicAnimation.h"
#include "UIKit/CATransaction.h"
#include "UIKit/UIView.h"

OBJC_REGISTER(CALayer);

CGRect CALayer::frame() const {
    if (auto v = view_.lock()) return v->frame();
    // Centred on the origin so that the transform acts about the layer's centre, which position_
    // then places: bounds of 100 x 40 at position (50, 20) give the frame (0, 0, 100, 40).
    CGRect local = CGRectMake(-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height);
    CGRect r = CGAffineTransformIsIdentity(transform_) ? local : CGRectApplyAffineTransform(local, transform_);
    return CGRectOffset(r, position_.x, position_.y);
}

void CALayer::setFrame(CGRect frame) {
    if (auto v = view_.lock()) return v->setFrame(frame);
    // Going through the two setters gives position and size their own implicit actions; the bounds
    // origin is kept.
    setPosition(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    setBounds(CGRectMake(bounds_.origin.x, bounds_.origin.y, frame.size.width, frame.size.height));
}

void CALayer::runImplicitAction(const std::string& keyPath, CAValue from) {
    // A layer that no shared_ptr owns, such as one still being constructed, changes without
    // animating.
    if (!CATransaction::kvImplicitActionsRun() || weak_from_this().expired()) return;
    auto action = CABasicAnimation::animationWithKeyPath(keyPath);
    action->setFromValue(std::move(from));
    action->setDuration(CATransaction::animationDuration());
    // The key path doubles as the key, so a second change replaces the running action instead of
    // piling up.
    addAnimation(action, keyPath);
}

CGRect CALayer::bounds() const {
    if (auto v = view_.lock()) return v->bounds();
    return bounds_;
}

void CALayer::setBounds(CGRect bounds) {
    if (auto v = view_.lock()) return v->setBounds(bounds);
    if (bounds == bounds_) return;
    // Read before the store: with nothing animating, this is the old model value, which would be
    // lost afterwards.
    CAValue shown = kvPresentationValueForKeyPath("bounds");
    bounds_ = bounds;
    runImplicitAction("bounds", std::move(shown));
}

CGPoint CALayer::position() const {
    if (auto v = view_.lock()) return v->center();
    return position_;
}

void CALayer::setPosition(CGPoint position) {
    if (auto v = view_.lock()) return v->setCenter(position);
    if (position == position_) return;
    CAValue shown = kvPresentationValueForKeyPath("position");
    position_ = position;
    runImplicitAction("position", std::move(shown));
}

CGAffineTransform CALayer::affineTransform() const {
    if (auto v = view_.lock()) return v->transform();
    return transform_;
}

void CALayer::setAffineTransform(CGAffineTransform t) {
    if (auto v = view_.lock()) return v->setTransform(t);
    transform_ = t;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, sublayers_.size()); }

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index) {
    if (!layer || layer.get() == this) return;
    // The caller's reference may point into the old parent's list, which the erase below alters;
    // the copy also keeps the layer alive between lists.
    auto keep = layer;
    if (auto old = layer->superlayer()) {
        auto& list = old->sublayers_;
        list.erase(std::remove(list.begin(), list.end(), layer), list.end());
    }
    // Clamped after the erase, because a move within one parent shortens the list: the first of
    // three sublayers sent to index 3 ends at index 2.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = std::static_pointer_cast<CALayer>(shared_from_this());
}

void CALayer::removeFromSuperlayer() {
    // Holds the layer alive when the parent's list had the last reference, since superlayer_ is
    // still written below.
    auto self = std::static_pointer_cast<CALayer>(shared_from_this());
    if (auto old = superlayer()) {
        auto& list = old->sublayers_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    }
    superlayer_.reset();
}
