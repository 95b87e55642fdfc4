// Layers: the drawing properties behind every view (corner radius, border,
// shadow, masking, opacity) and free-standing sublayers (gradients and
// shapes: CAGradientLayer.h, CAShapeLayer.h) that views add for decoration.
// The renderer reads them, with the values of running explicit animations
// (CAAnimation.h) in place of the model's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Graphics/CGImage.h"
#include "Graphics/CGPath.h"
#include "Graphics/UIColor.h"
#include "Runtime/Runtime.h"
#include "UIKit/CAAnimation.h"
#include "UIKit/KVPassKey.h"
#include "UIKit/CATransform3D.h"
#include "UIKit/CAValue.h"

class UIView;

enum CACornerMask : unsigned {
    kCALayerMinXMinYCorner = 1u << 0,
    kCALayerMaxXMinYCorner = 1u << 1,
    kCALayerMinXMaxYCorner = 1u << 2,
    kCALayerMaxXMaxYCorner = 1u << 3,
};

class CALayer : public NSObject {
    OBJC_CLASS(CALayer, NSObject)
public:
    CALayer() = default;
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    // The view this layer backs (nullptr for a free-standing layer). A
    // view's layer answers the view's geometry and mirrors its alpha,
    // hidden state, clipping and background colour.
    std::shared_ptr<UIView> delegate() const { return view_.lock(); }

    CGRect frame() const;
    // On a free-standing layer, changes of frame, bounds and position made
    // inside a transaction animate implicitly (CATransaction.h).
    void setFrame(CGRect frame);
    CGRect bounds() const;
    void setBounds(CGRect bounds);
    CGPoint position() const;
    void setPosition(CGPoint position);
    CGAffineTransform affineTransform() const;
    void setAffineTransform(CGAffineTransform t);
    // The 3-D transform; the layer keeps its affine part.
    CATransform3D transform() const { return CATransform3DMakeAffineTransform(affineTransform()); }
    void setTransform(const CATransform3D& t) { setAffineTransform(CATransform3DGetAffineTransform(t)); }

    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat r) { cornerRadius_ = r; }
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners) { maskedCorners_ = corners; }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat w) { borderWidth_ = w; }
    // Black when unset, as on the platform.
    CGColor borderColor() const { return borderColor_.value_or(UIColor::blackColor().CGColor()); }
    void setBorderColor(std::optional<CGColor> c) { borderColor_ = c; }
    std::optional<CGColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<CGColor> c) { backgroundColor_ = c; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; }
    float opacity() const { return opacity_; }
    void setOpacity(float o) { opacity_ = o; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }

    CGColor shadowColor() const { return shadowColor_.value_or(UIColor::blackColor().CGColor()); }
    void setShadowColor(std::optional<CGColor> c) { shadowColor_ = c; }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float o) { shadowOpacity_ = o; }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize s) { shadowOffset_ = s; }
    CGFloat shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(CGFloat r) { shadowRadius_ = r; }
    const std::optional<CGPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<CGPath> p) { shadowPath_ = std::move(p); }

    // Image shown as the layer's content, stretched to its bounds.
    const CGImageRef& contents() const { return contents_; }
    void setContents(CGImageRef c) { contents_ = std::move(c); }
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat s) { contentsScale_ = s; }

    // A layer whose opaque parts show this layer (its alpha masks it).
    std::shared_ptr<CALayer> mask() const { return mask_; }
    void setMask(std::shared_ptr<CALayer> m) { mask_ = std::move(m); }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Free-standing sublayers, drawn over the layer's own content and under
    // the view's subviews, in order.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index);
    void removeFromSuperlayer();

    // Drawing is done by the renderer; these only mark the intent.
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void kvClearNeedsDisplay() { needsDisplay_ = false; }

    // ------------------------------------------------------------ animations
    // Adds a copy of the animation under `key` ("" : no key; such an
    // animation is removed only by removeAllAnimations or when it ends),
    // replacing (and stopping, unfinished) one of the same key.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key = "");
    // The layer's running copy, or nullptr.
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    // Keys of the attached animations, in the order they were added.
    std::vector<std::string> animationKeys() const;
    // Stops the animation (its delegate hears finished = false on the run
    // loop unless it had already finished).
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    size_t kvAnimationCount() const { return animations_.size(); }

    // The model value of a key path ("opacity", "position", "position.x",
    // "bounds", "bounds.size.width", "transform", "transform.scale.x",
    // "transform.rotation.z", "transform.translation.y", "backgroundColor",
    // "cornerRadius", "borderWidth", "shadowOpacity", "shadowRadius",
    // "shadowOffset", "strokeStart", "strokeEnd", ...); empty for an
    // unknown key path.
    virtual CAValue valueForKeyPath(const std::string& keyPath) const;
    // What is on screen now: the value of the last attached animation of
    // that key path that has an effect now (additive ones add to it), else
    // the model value.
    CAValue kvPresentationValueForKeyPath(const std::string& keyPath) const;
    // A free-standing copy of the layer as it shows now: geometry, opacity,
    // transform, colours, corner radius and shadow opacity with running
    // animations applied (nullptr-free; no sublayers or view).
    std::shared_ptr<CALayer> presentationLayer() const;
    // Presentation values the renderer uses.
    float kvPresentationOpacity() const;
    CGPoint kvPresentationPosition() const;
    CGAffineTransform kvPresentationAffineTransform() const;
    // Presentation values are read this many seconds in the past (on this
    // thread): how the renderer draws a replicator's later instances, whose
    // animations run that much later (CAReplicatorLayer.h).
    static double kvPresentationDelay();
    static void kvSetPresentationDelay(double seconds);
    // Whether some attached animation animates `keyPath` or one of its parts.
    bool kvIsAnimatingKeyPath(const std::string& keyPath) const;

    // The view the layer backs (set by the view).
    void kvSetView(UIViewKey, const std::shared_ptr<UIView>& view) { view_ = view; }

private:
    // Inside an open transaction with actions on (CATransaction.h): animates
    // keyPath from the value that was on screen to the new model value.
    void runImplicitAction(const std::string& keyPath, CAValue from);

    struct AttachedAnimation {
        std::string key;
        std::shared_ptr<CAAnimation> animation;
        uint64_t serial = 0;
        bool finished = false;
    };
    void stopAnimation(AttachedAnimation attached, bool finished);
    std::vector<AttachedAnimation> animations_;

    std::weak_ptr<UIView> view_;
    CGRect bounds_{};
    CGPoint position_{};
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    CGFloat cornerRadius_ = 0;
    unsigned maskedCorners_ = 0xF;
    CGFloat borderWidth_ = 0;
    std::optional<CGColor> borderColor_;
    std::optional<CGColor> backgroundColor_;
    bool masksToBounds_ = false;
    float opacity_ = 1;
    bool hidden_ = false;
    std::optional<CGColor> shadowColor_;
    float shadowOpacity_ = 0;
    CGSize shadowOffset_{0, -3};
    CGFloat shadowRadius_ = 3;
    std::optional<CGPath> shadowPath_;
    CGImageRef contents_;
    CGFloat contentsScale_ = 1;
    std::shared_ptr<CALayer> mask_;
    std::string name_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
    bool needsDisplay_ = false;
};
