// The artwork of the pull-down refresh header, drawn for 96 x 80 points: an
// open box built from views and shape layers whose two lids swing open as
// the user pulls (progress 0 closed ... 1 fully open); when refreshing
// starts, eight character pictures jump out of the box along curved paths
// into two rows and then bob until refreshing ends. Type 1 is the white
// variant for dark backgrounds (white characters, lighter floor shadow).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "UIKit/CAAnimation.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

class JQBoxRefreshAnimationView : public UIView, public CAAnimationDelegate {
    OBJC_CLASS(JQBoxRefreshAnimationView, UIView)
public:
    static constexpr size_t kGlyphCount = 8;
    static constexpr double kJumpDuration = 0.3;
    static constexpr double kBobDuration = 0.3;

    JQBoxRefreshAnimationView(int32_t type, CGRect frame);
    explicit JQBoxRefreshAnimationView(CGRect frame = CGRectZero) : JQBoxRefreshAnimationView(0, frame) {}

    int32_t type() const { return type_; }
    double progress() const { return progress_; }
    // Above 1 is stored as 1; below 1 the characters go back into the box.
    void setProgress(double progress);
    void startLoadingAnimation();
    void endLoadingAnimation();
    void reset();

    void layoutSubviews() override;
    // Sets the paths and fills of the six shape layers.
    void drawRect(CGRect rect) override;
    void animationDidStop(CAAnimation* animation, bool finished) override;

    // The lids' corner points for a progress.
    CGPoint calLeftFrontPoint(double progress) const;
    CGPoint calLeftBackPoint(double progress) const;
    CGPoint calRightFrontPoint(double progress) const;
    CGPoint calRightBackPoint(double progress) const;
    static CGPoint calLeftPoint(double progress, double longAxis, double shortAxis, double dotX, double dotY);
    static CGPoint calRightPoint(double progress, double longAxis, double shortAxis, double dotX, double dotY);

    // Character i (0-based) and its jump path from its current centre.
    const std::shared_ptr<UIImageView>& glyphImageView(size_t i) const { return glyphs_[i]; }
    CGPath glyphAnimatePath(size_t i) const;
    static CGPoint glyphRestingOrigin(size_t i);
    const std::shared_ptr<UIView>& boxFrontView() const { return boxFrontView_; }
    const std::shared_ptr<UIView>& boxBackView() const { return boxBackView_; }
    const std::shared_ptr<UIImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<UIView>& bottomLine() const { return bottomLine_; }
    const std::shared_ptr<CAShapeLayer>& bottomEllipseLayer() const { return bottomEllipseLayer_; }
    const std::shared_ptr<CAShapeLayer>& boxLeftLidLayer() const { return boxLeftLidLayer_; }
    const std::shared_ptr<CAShapeLayer>& boxRightLidLayer() const { return boxRightLidLayer_; }
    bool isBobbing() const;

    double frontLongAxis = 18.0;
    double frontShortAxis = -13.674382431458781;
    double backLongAxis = 12.5;
    double backShortAxis = -9.496098910735265;

private:
    void setupView();
    void loadSubviews();
    void initFontsOfTitleImageViewPosition();
    void setupTitlesFontAnimatedPosition();
    void startFontsOfTitleEaseOutAnimation();
    void startFontsOfTitleShakeAnimation();
    void removeFontsOfTitleShakeAnimation();

    int32_t type_;
    double progress_ = 0;
    std::shared_ptr<UIView> boxBackView_, boxFrontView_, bottomLine_;
    std::shared_ptr<UIImageView> logoImageView_;
    std::array<std::shared_ptr<UIImageView>, kGlyphCount> glyphs_;
    std::shared_ptr<CAShapeLayer> bottomEllipseLayer_, boxLeftEdgeLayer_, boxRightEdgeLayer_, auxiliaryLineLayer_,
        boxLeftLidLayer_, boxRightLidLayer_;
};
