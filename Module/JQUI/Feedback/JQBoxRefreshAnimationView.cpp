/*
 * Draws a box whose lids open with progress and lets eight glyphs jump out of it and bob.
 * setProgress stores the opening and asks for a redraw; drawRect then rebuilds the layer paths
 * from the laid-out box frames, so layout has to come first. startLoadingAnimation opens the box
 * fully and starts the jumps, and the end of the last jump starts the endless bobbing.
 * endLoadingAnimation stops the motion, while reset also closes the box and puts the glyphs back
 * inside.
 */
#include "JQUI/Feedback/JQBoxRefreshAnimationView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "JQFoundation/JQImageContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAKeyframeAnimation.h"

OBJC_REGISTER(JQBoxRefreshAnimationView);

namespace {

// Positions are fixed points in the view's own coordinates and do not follow the box when the
// view's width changes. The bob values are vertical offsets from the resting place.
struct Glyph {
    CGSize size;
    CGPoint origin;   // resting place
    CGPoint control;  // of the jump path
    double bobFrom, bobTo;
};

// Upper row 1-4, lower row 5-8 starting further right.
constexpr Glyph kGlyphs[JQBoxRefreshAnimationView::kGlyphCount] = {
    {{15, 18}, {3, 9}, {41, 21}, -0.5, 0.5},      {{15, 14}, {20, 8.5}, {40, 21}, 0.5, -0.5},
    {{15, 15}, {36, 6}, {50, 24}, -1, 0.5},       {{16, 16}, {53, 2.5}, {50, 32}, 0.5, -0.5},
    {{14, 15}, {35.5, 22.5}, {49, 43}, -1, 0.5},  {{15, 14}, {50.5, 22.5}, {44.5, 37.5}, 0.5, -1},
    {{13, 15}, {66.5, 19.5}, {55, 32}, -0.5, 0.5}, {{16, 16}, {80, 20}, {57, 29}, 0.5, -0.5},
};

constexpr double kDegrees = M_PI / 180;

// The bundle's picture, or a plain stand-in of the same size when the
// bundle has none, so the header still shows its shapes.
std::shared_ptr<UIImage> bundleImage(const std::string& name, CGSize size, const UIColor& fallback) {
    if (auto image = UIImage_jq_imageNamed(name, "JQUI")) return image;
    return jqf::drawnImage(size, [&](const CGContextRef& c) {
        const CGColor colour = fallback.CGColor();
        CGContextSetFillColorWithColor(c, colour);
        // Inset by one point on each side with a corner radius of 3. A rounded rect needs sides of
        // at least twice its radius, so a picture must measure 8 or more each way; the smallest
        // side used here is 10.
        CGPath shape = CGPathCreateWithRoundedRect(CGRectMake(1, 1, size.width - 2, size.height - 2), 3, 3, nullptr);
        CGContextAddPath(c, shape);
        CGContextFillPath(c);
    });
}

// A lid corner at the angle on the ellipse around its hinge, above or below
// the hinge's height.
CGPoint cornerOnEllipse(double thetaDegrees, bool above, double longAxis, double shortAxis, double dotX, double dotY) {
    const double x = dotX + longAxis * std::cos(thetaDegrees * kDegrees);
    const double ratio = (x - dotX) / longAxis;
    // Rounding can push the squared ratio slightly above 1; the max keeps the square root from
    // giving NaN.
    const double d = std::fabs(shortAxis) * std::sqrt(std::max(0.0, 1 - ratio * ratio));
    return CGPointMake(x, above ? dotY - d : dotY + d);
}

CGPoint middleOf(const CGRect& r) { return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)); }

}  // namespace

JQBoxRefreshAnimationView::JQBoxRefreshAnimationView(int32_t type, CGRect frame) : UIView(frame), type_(type) {
    setupView();
}

void JQBoxRefreshAnimationView::setupView() {
    setBackgroundColor(UIColor::clearColor());
    // The long axes are half the widths of the front (36) and back (25) walls, so the closed lids
    // meet in the middle. Change them together with the sizes in layoutSubviews.
    frontLongAxis = 18.0;
    frontShortAxis = -13.674382431458781;
    backLongAxis = 12.5;
    backShortAxis = -9.496098910735265;
    loadSubviews();
}

// The order of adding is the depth order. Glyphs go between the back and front walls, so the front
// wall hides them while they sit in the box. The edge and lid layers come last and lie over both
// walls.
void JQBoxRefreshAnimationView::loadSubviews() {
    bottomEllipseLayer_ = CAShapeLayer::layer();
    layer()->addSublayer(bottomEllipseLayer_);
    boxBackView_ = std::make_shared<UIView>();
    boxBackView_->setBackgroundColor(jqui::hexColor(0xCDB69E));
    addSubview(boxBackView_);
    const UIColor glyphColour = type_ == 1 ? UIColor::whiteColor() : jqui::hexColor(0xE60012);
    for (size_t i = 0; i < kGlyphCount; ++i) {
        // Picture names count from 1 while the array counts from 0.
        const std::string name =
            "common_ic_refresh_glyph" + std::to_string(i + 1) + (type_ == 1 ? std::string("_white") : std::string());
        glyphs_[i] = std::make_shared<UIImageView>(bundleImage(name, kGlyphs[i].size, glyphColour));
        addSubview(glyphs_[i]);
    }
    boxFrontView_ = std::make_shared<UIView>();
    boxFrontView_->setBackgroundColor(jqui::hexColor(0xE6D7C9));
    addSubview(boxFrontView_);
    logoImageView_ =
        std::make_shared<UIImageView>(bundleImage("common_ic_refresh_brisval", CGSizeMake(24, 10), jqui::hexColor(0xCDB69E)));
    addSubview(logoImageView_);
    bottomLine_ = std::make_shared<UIView>();
    bottomLine_->setBackgroundColor(jqui::hexColor(0xD7C6B5));
    addSubview(bottomLine_);
    for (auto* shape : {&boxLeftEdgeLayer_, &boxRightEdgeLayer_, &auxiliaryLineLayer_, &boxLeftLidLayer_,
                        &boxRightLidLayer_}) {
        *shape = CAShapeLayer::layer();
        layer()->addSublayer(*shape);
    }
}

// ------------------------------------------------------------ layout and drawing

void JQBoxRefreshAnimationView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    // In a view of 100 by 80 the front wall starts at (32, 52.25) and ends at y 76.25, which is
    // 3.75 above the view's bottom.
    const CGRect front = CGRectMake(w / 2 - 18, h - 3.75 - 24, 36, 24);
    boxFrontView_->setFrame(front);
    const CGFloat pixel = jqui::hairline();
    bottomLine_->setFrame(CGRectMake(front.origin.x, CGRectGetMaxY(front) - pixel, front.size.width, pixel));
    for (size_t i = 0; i < kGlyphCount; ++i)
        glyphs_[i]->setFrame(CGRectMake(0, 0, kGlyphs[i].size.width, kGlyphs[i].size.height));
    // Needs the front wall's new frame, because the glyphs are centred on it.
    initFontsOfTitleImageViewPosition();
    // Shares the front wall's bottom edge but is 5 taller and 5.5 narrower on each side. drawRect
    // repeats those two numbers to join the walls, so they must change together.
    boxBackView_->setFrame(CGRectMake(CGRectGetMidX(front) - 12.5, CGRectGetMaxY(front) - 29, 25, 29));
    logoImageView_->setFrame(CGRectMake(CGRectGetMidX(front) - 12, CGRectGetMidY(front) - 5, 24, 10));
    // The layer paths derive from these frames and would otherwise keep their former places.
    setNeedsDisplay();
}

// Paints nothing into the context itself; it only gives the shape layers new paths and colours.
// That is why setNeedsDisplay is enough to move the lids.
void JQBoxRefreshAnimationView::drawRect(CGRect) {
    const CGRect front = boxFrontView_->frame(), back = boxBackView_->frame();
    const CGFloat fx = CGRectGetMinX(front), fr = CGRectGetMaxX(front), fy = CGRectGetMinY(front);
    const CGFloat br = CGRectGetMaxX(back), by = CGRectGetMinY(back);
    const CGFloat w = bounds().size.width, h = bounds().size.height;

    // The shadow is 7.5 high, so its middle lies 3.75 above the bottom, exactly on the box's lower
    // edge.
    bottomEllipseLayer_->path = CGPathCreateWithEllipseInRect(CGRectMake((w - 50) / 2, h - 7.5, 50, 7.5), nullptr);
    bottomEllipseLayer_->fillColor =
        (type_ == 1 ? UIColor::whiteColor().colorWithAlphaComponent(0.3) : jqui::hexColor(0xE7E7E7)).CGColor();

    auto polygon = [](std::initializer_list<CGPoint> points) {
        CGPath path = CGPathCreateMutable();
        bool first = true;
        for (const CGPoint& p : points) {
            if (first) CGPathMoveToPoint(path, nullptr, p.x, p.y);
            else CGPathAddLineToPoint(path, nullptr, p.x, p.y);
            first = false;
        }
        CGPathCloseSubpath(path);
        return path;
    };
    const CGColor side = jqui::hexColor(0xDBC8B8).CGColor(), lid = jqui::hexColor(0xE6D7C9).CGColor();
    // Fills the slanted gap between the front wall's top corner and the back wall's, which sits
    // 5.5 further in and 5 higher.
    boxLeftEdgeLayer_->path = polygon({{fx, fy}, {fx + 5.5, fy - 5}, {fx + 5.5, fy}});
    boxLeftEdgeLayer_->fillColor = side;
    boxRightEdgeLayer_->path = polygon({{fr, fy}, {fr - 5.5, fy - 5}, {fr - 5.5, fy}});
    boxRightEdgeLayer_->fillColor = side;
    auxiliaryLineLayer_->path = CGPathCreateWithRect(CGRectMake(br - 0.5, by, 0.5, 5), nullptr);
    auxiliaryLineLayer_->fillColor = jqui::hexColor(0xCDB69E).CGColor();
    // Runs from the front hinge to the two moving corners and back to the rear hinge. The corners
    // must keep this order, or the outline would cross itself.
    boxLeftLidLayer_->path =
        polygon({{fx, fy}, calLeftFrontPoint(progress_), calLeftBackPoint(progress_), {fx + 5.5, fy - 5}});
    boxLeftLidLayer_->fillColor = lid;
    boxRightLidLayer_->path =
        polygon({{fr, fy}, calRightFrontPoint(progress_), calRightBackPoint(progress_), {fr - 5.5, fy - 5}});
    boxRightLidLayer_->fillColor = lid;
}

// ------------------------------------------------------------ lids

CGPoint JQBoxRefreshAnimationView::calLeftPoint(double progress, double longAxis, double shortAxis, double dotX,
                                                double dotY) {
    // Progress 0 lays the lid flat towards the middle of the box, and 180 degrees lays it flat
    // outwards, at a progress of about 0.88. The remaining 25 degrees let it hang below the hinge:
    // at 1 the front corner is about 16.3 left of the hinge and 5.8 under it.
    const double theta = 205 * progress;
    return cornerOnEllipse(theta, theta <= 180, longAxis, shortAxis, dotX, dotY);
}

CGPoint JQBoxRefreshAnimationView::calRightPoint(double progress, double longAxis, double shortAxis, double dotX,
                                                 double dotY) {
    // Mirrors the left lid: it starts at 180 degrees, pointing inwards, and ends at -25, hanging
    // outside. Below 0 the corner has passed the horizontal and belongs under the hinge.
    const double theta = 180 - 205 * progress;
    return cornerOnEllipse(theta, theta >= 0 && theta <= 180, longAxis, shortAxis, dotX, dotY);
}

CGPoint JQBoxRefreshAnimationView::calLeftFrontPoint(double p) const {
    const CGRect f = boxFrontView_->frame();
    return calLeftPoint(p, frontLongAxis, frontShortAxis, CGRectGetMinX(f), CGRectGetMinY(f));
}

CGPoint JQBoxRefreshAnimationView::calLeftBackPoint(double p) const {
    const CGRect b = boxBackView_->frame();
    return calLeftPoint(p, backLongAxis, backShortAxis, CGRectGetMinX(b), CGRectGetMinY(b));
}

CGPoint JQBoxRefreshAnimationView::calRightFrontPoint(double p) const {
    const CGRect f = boxFrontView_->frame();
    return calRightPoint(p, frontLongAxis, frontShortAxis, CGRectGetMaxX(f), CGRectGetMinY(f));
}

CGPoint JQBoxRefreshAnimationView::calRightBackPoint(double p) const {
    const CGRect b = boxBackView_->frame();
    return calRightPoint(p, backLongAxis, backShortAxis, CGRectGetMaxX(b), CGRectGetMinY(b));
}

// Only the upper end is capped. Short of fully open the glyphs are put back in the box; at 1 they
// are left alone, as the loading animation takes over from there.
void JQBoxRefreshAnimationView::setProgress(double progress) {
    progress_ = progress > 1 ? 1 : progress;
    if (progress_ < 1) initFontsOfTitleImageViewPosition();
    setNeedsDisplay();
}

// ------------------------------------------------------------ characters

CGPoint JQBoxRefreshAnimationView::glyphRestingOrigin(size_t i) { return kGlyphs[i].origin; }

void JQBoxRefreshAnimationView::initFontsOfTitleImageViewPosition() {
    const CGPoint c = middleOf(boxFrontView_->frame());
    for (const auto& glyph : glyphs_) glyph->setCenter(c);
}

// Moves the views themselves to where the jumps end, so removing the animations later leaves the
// glyphs outside the box.
void JQBoxRefreshAnimationView::setupTitlesFontAnimatedPosition() {
    for (size_t i = 0; i < kGlyphCount; ++i)
        glyphs_[i]->setFrame(CGRectMake(kGlyphs[i].origin.x, kGlyphs[i].origin.y, kGlyphs[i].size.width,
                                        kGlyphs[i].size.height));
}

// Starts at the glyph's present centre, so callers must place the glyph first. The end is the
// centre of the resting frame: the first glyph, 15 by 18 at (3, 9), lands on (10.5, 18).
CGPath JQBoxRefreshAnimationView::glyphAnimatePath(size_t i) const {
    const CGPoint from = glyphs_[i]->center();
    const Glyph& g = kGlyphs[i];
    CGPath path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, from.x, from.y);
    CGPathAddQuadCurveToPoint(path, nullptr, g.control.x, g.control.y, g.origin.x + g.size.width / 2,
                              g.origin.y + g.size.height / 2);
    return path;
}

void JQBoxRefreshAnimationView::startLoadingAnimation() {
    setProgress(1);
    startFontsOfTitleEaseOutAnimation();
}

void JQBoxRefreshAnimationView::startFontsOfTitleEaseOutAnimation() {
    // The paths read each glyph's centre, so a restart has to bring the glyphs back into the box
    // before they are built.
    initFontsOfTitleImageViewPosition();
    for (size_t i = 0; i < kGlyphCount; ++i) {
        auto jump = CAKeyframeAnimation::animationWithKeyPath("position");
        jump->setPath(glyphAnimatePath(i));
        jump->setDuration(kJumpDuration);
        // The view stays in the box while its layer jumps. Keeping the finished animation with its
        // end state holds the glyph outside instead of letting it snap back.
        jump->setRemovedOnCompletion(false);
        jump->setFillMode(kCAFillModeForwards);
        // All jumps start together and last equally long, so the last one can speak for them all
        // and animationDidStop runs once per round.
        if (i == kGlyphCount - 1)
            jump->setDelegate(std::static_pointer_cast<CAAnimationDelegate>(self_as<JQBoxRefreshAnimationView>()));
        glyphs_[i]->layer()->addAnimation(jump, "glyph" + std::to_string(i + 1) + "JumpAnimation");
    }
}

void JQBoxRefreshAnimationView::animationDidStop(CAAnimation*, bool finished) {
    // Core Animation passes false when an animation is removed early, so stopping in mid-jump does
    // not start the bobbing.
    if (finished) startFontsOfTitleShakeAnimation();
}

void JQBoxRefreshAnimationView::startFontsOfTitleShakeAnimation() {
    setupTitlesFontAnimatedPosition();
    for (size_t i = 0; i < kGlyphCount; ++i) {
        // Animates the vertical translation, not the position, so it adds to the held jump instead
        // of replacing it.
        auto bob = CABasicAnimation::animationWithKeyPath("transform.translation.y");
        bob->setFromValue(CAValue(kGlyphs[i].bobFrom));
        bob->setToValue(CAValue(kGlyphs[i].bobTo));
        bob->setDuration(kBobDuration);
        bob->setAutoreverses(true);
        // Practically endless. With autoreverse one full bob takes twice kBobDuration.
        bob->setRepeatCount(FLT_MAX);
        glyphs_[i]->layer()->addAnimation(bob, "glyph" + std::to_string(i + 1) + "ShakeAnimation");
    }
}

void JQBoxRefreshAnimationView::removeFontsOfTitleShakeAnimation() {
    // Clears jumps and bobs alike, so each glyph shows at its view's own place: the resting place
    // once bobbing had begun, the box if it was still jumping.
    for (const auto& glyph : glyphs_) glyph->layer()->removeAllAnimations();
}

void JQBoxRefreshAnimationView::endLoadingAnimation() { removeFontsOfTitleShakeAnimation(); }

void JQBoxRefreshAnimationView::reset() {
    setProgress(0);
    initFontsOfTitleImageViewPosition();
    // Goes last: the views are back in the box by now, so dropping the animations shows them
    // there.
    removeFontsOfTitleShakeAnimation();
}

bool JQBoxRefreshAnimationView::isBobbing() const {
    // The last glyph stands for all, since the bobs are added and removed together. The key is
    // spelled out with 8 and must follow kGlyphCount and the name built in
    // startFontsOfTitleShakeAnimation.
    return glyphs_[kGlyphCount - 1]->layer()->animationForKey("glyph8ShakeAnimation") != nullptr;
}
