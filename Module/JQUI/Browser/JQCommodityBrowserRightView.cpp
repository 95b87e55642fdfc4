/*
 * Builds the strip past the last picture and restyles it as the pull changes state. The label and
 * the arrow are made on first access, so loading, layout and state changes may ask for them in any
 * order. Layout hangs the arrow from the label's frame, and the state handler swaps the text and
 * turns or moves the arrow.
 */
#include "JQUI/Browser/JQCommodityBrowserRightView.h"

#include <cmath>

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQCommodityBrowserRightView);

const std::shared_ptr<UILabel>& JQCommodityBrowserRightView::tipLabel() {
    if (!tipLabel_) {
        tipLabel_ = std::make_shared<UILabel>();
        tipLabel_->setFont(JQStyleSpec::fontWithCode("14_regular").value_or(UIFont::systemFontOfSize(14)));
        tipLabel_->setTextColor(JQStylePaletteColor("white"));
        tipLabel_->setTextAlignment(NSTextAlignmentCenter);
        tipLabel_->setNumberOfLines(0);
        tipLabel_->setText(kSlideText);
    }
    return tipLabel_;
}

const std::shared_ptr<UIImageView>& JQCommodityBrowserRightView::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 16, 16));
        imageView_->setImage(UIImage_jq_imageNamed("subject_subject_new_ic_left", "JQUI"));
    }
    return imageView_;
}

void JQCommodityBrowserRightView::loadSubViews() {
    LWBottomRightRefreshView::loadSubViews();
    addSubview(tipLabel());
    addSubview(imageView());
}

void JQCommodityBrowserRightView::layoutSubviews() {
    LWBottomRightRefreshView::layoutSubviews();
    auto label = tipLabel();
    // Size, then centre, then arrow: the arrow reads the label's final top edge. In a strip 400
    // high with a label 136 high, the label's centre is 195 and its top 127, so the arrow's centre
    // is 115 and its 16-point box ends 4 points above the text.
    label->sizeToFit();
    label->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2 - 5));
    auto arrow = imageView();
    // The frame of a turned view is its turned box; the arrow is square, so
    // its centre places it the same either way.
    arrow->setCenter(CGPointMake(label->center().x, label->frame().origin.y - 4 - 8));
}

void JQCommodityBrowserRightView::refreshStateChanged(long state) {
    auto arrow = imageView();
    auto label = tipLabel();
    if (state == LWRefreshStatePastThreshold) {
        // The text changes only after the quarter-second turn has ended. Both texts are eight
        // characters on eight lines, so the swap needs no new layout.
        UIView::animateWithDuration(0.25, [arrow] { arrow->setTransform(CGAffineTransformMakeRotation(M_PI)); },
                                    [label](bool) { label->setText(kReleaseText); });
    } else if (state == LWRefreshStateUnderThreshold) {
        UIView::animateWithDuration(0.25, [arrow] { arrow->setTransform(CGAffineTransformIdentity); },
                                    [label](bool) { label->setText(kSlideText); });
    } else if (state == LWRefreshStateEnded) {
        // The arrow is parked just below the view and turned back without animation; the next
        // layout pass puts it above the text again.
        CGRect frame = arrow->frame();
        frame.origin.y = bounds().size.height;
        arrow->setFrame(frame);
        arrow->setTransform(CGAffineTransformIdentity);
        label->setText(kSlideText);
    }
}
