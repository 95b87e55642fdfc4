/*
 * Builds three kinds of toast: a spinner beside a text, a text with an optional icon above it, and
 * a bare spinner. The static makers create the view and call the matching init method. For the two
 * kinds with text, that method stores flag_, text_ and toastType_ and then calls loadingSubviews,
 * which reads them to choose colours and subviews and sizes the toast around its text. Layout
 * happens once, at creation, so a later change of the label's text does not resize the toast.
 */
#include "JQUI/Feedback/JQToastView.h"

#include <algorithm>
#include <cmath>

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+JQUI.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQToastView);

namespace {
constexpr const char* kToastFontCode = "14_regular";

// Falls back to the system font at the same size when the code yields no font.
UIFont toastFont() { return JQStyleSpec::fontWithFontCode(kToastFontCode).value_or(UIFont::systemFontOfSize(14)); }
}  // namespace

std::shared_ptr<JQToastView> JQToastView::toastWithTextWithActivity(const std::string& text, bool activity) {
    auto view = std::make_shared<JQToastView>();
    view->initWithTextActivity(text, activity);
    return view;
}

std::shared_ptr<JQToastView> JQToastView::toastTextWithType(const std::string& text, unsigned long long type) {
    auto view = std::make_shared<JQToastView>();
    view->initTextWithType(text, type);
    return view;
}

std::shared_ptr<JQToastView> JQToastView::toastWithActivity() {
    auto view = std::make_shared<JQToastView>();
    view->initWithActivity();
    return view;
}

void JQToastView::initWithTextActivity(const std::string& text, bool activity) {
    // The three fields must be set before loadingSubviews, which takes no arguments and reads
    // them. The type is none here, so a toast with a spinner has no icon.
    flag_ = activity;
    text_ = text;
    toastType_ = JQToastTypeNone;
    loadingSubviews();
}

void JQToastView::initTextWithType(const std::string& text, unsigned long long type) {
    flag_ = false;
    text_ = text;
    toastType_ = type;
    loadingSubviews();
}

void JQToastView::initWithActivity() {
    // This kind bypasses loadingSubviews, so it has no label, background, border or computed size.
    activityIndicator_ = std::make_shared<OVKSNBActivityIndicatorView>(
        CGRectMake(0, 0, JQScaledSize(18), JQScaledSize(18)));
    activityIndicator_->setColor(JQStylePaletteColor(&JQStyleConfiguration::blackmask).colorWithAlphaComponent(0.5));
    activityIndicator_->setLineWidth(1.5);
    addSubview(activityIndicator_);
    activityIndicator_->startAnimating();
    activityIndicator_->setCenter(CGPointMake(CGRectGetMidX(bounds()), CGRectGetMidY(bounds())));
}

std::string JQToastView::iconNameForType(unsigned long long type) {
    switch (type) {
        case JQToastTypeNone:
            return "";
        case JQToastTypeSuccess:
            return "toast_success_ic";
        case JQToastTypeFailure:
            return "toast_failure_ic";
        // A type other than none, success and failure gets the prompt icon, so an unknown value
        // still shows one.
        default:
            return "toast_prompt_ic";
    }
}

void JQToastView::loadingSubviews() {
    textLabel_ = std::make_shared<UILabel>();

    if (flag_) {
        activityIndicator_ = std::make_shared<OVKSNBActivityIndicatorView>(
            CGRectMake(0, 0, JQScaledSize(18), JQScaledSize(18)));
        activityIndicator_->setColor(JQStylePaletteColor(&JQStyleConfiguration::brand));
        activityIndicator_->setLineWidth(1.5);
        textLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray1));
        setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
        addSubview(activityIndicator_);
        activityIndicator_->startAnimating();
    } else {
        setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::blackmask).colorWithAlphaComponent(0.8));
        textLabel_->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    }

    if (toastType_ != JQToastTypeNone) {
        iconImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, JQScaledSize(24), JQScaledSize(24)));
        iconImageView_->setImage(UIImage_jq_imageNamed(iconNameForType(toastType_), "JQUI"));
        addSubview(iconImageView_);
    }

    textLabel_->setNumberOfLines(0);
    textLabel_->setTextAlignment(NSTextAlignmentCenter);
    textLabel_->setFont(toastFont());
    textLabel_->setLineBreakMode(NSLineBreakByCharWrapping);
    textLabel_->setText(text_);
    // The spinner layout below uses this fitted size, while the other layout replaces it with a
    // measured one.
    textLabel_->sizeToFit();
    addSubview(textLabel_);

    // This height is final for the spinner layout only; the other branch overwrites it once the
    // text is measured.
    lw_setHeight(*this, JQScaledSize(30));

    if (flag_) {
        // Before scaling, the parts are 25 of margin, 18 of spinner, 8 of gap, the text, and 25 of
        // margin. A text 100 wide gives 176, with the label starting at 25 + 18 + 8 = 51. There is
        // no upper limit here, unlike in the other branch.
        lw_setWidth(*this, JQScaledSize(50) + JQScaledSize(18) + JQScaledSize(8) + lw_width(*textLabel_));
        lw_setX(*activityIndicator_, JQScaledSize(25));
        lw_setMiddleY(*activityIndicator_, lw_height(*this) / 2);
        lw_setX(*textLabel_, lw_tail(*activityIndicator_) + JQScaledSize(8));
        lw_setMiddleY(*textLabel_, lw_height(*this) / 2);
    } else {
        const CGFloat margin = JQScaledSize(22);
        // The limit includes both margins, so before scaling the text wraps at 260 - 44 = 216.
        const CGFloat maxWidth = JQScaledSize(260);
        // The label's designed line metrics (minimum line height, baseline
        // offset) with its font, as the text is drawn.
        NSAttributes attributes = getJqAttribute(*textLabel_, false).value_or(NSAttributes{});
        // The font is set explicitly because the attributes may be the empty fallback, and the
        // measurement has to use the font the label draws with.
        attributes.font = textLabel_->font();
        const CGRect measured = NSStringBoundingRectWithSize(
            text_, CGSizeMake(maxWidth - 2 * margin, CGFLOAT_MAX),
            NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, attributes);

        // Rounding up keeps a fractional width from being cut off: a measured width of 100.3 gives
        // 44 + 101 = 145 before scaling. The minimum holds long texts at 260.
        lw_setWidth(*this, std::min(2 * margin + std::ceil(measured.size.width), maxWidth));
        // The label's width is taken from the toast's width just set, so the order of these two
        // lines matters.
        textLabel_->setFrame(CGRectMake(margin, 0, lw_width(*this) - 2 * margin, measured.size.height));
        lw_setHeight(*this, 2 * JQScaledSize(16) + std::ceil(measured.size.height));
        lw_ceilFrameXY(*textLabel_);

        if (iconImageView_) {
            // Before scaling, the icon covers 19 to 43 and the text starts at 51. The height is 32
            // + 36 = 68 plus the text, which leaves about 17 below it.
            lw_setHeight(*this, lw_height(*this) + JQScaledSize(36));
            lw_setMiddleX(*iconImageView_, lw_width(*this) / 2);
            lw_setY(*iconImageView_, JQScaledSize(19));
            lw_setY(*textLabel_, lw_bottom(*iconImageView_) + JQScaledSize(8));
        } else {
            // Without an icon the text is centred, which leaves about 16 points above and below it
            // before scaling.
            lw_setMiddleY(*textLabel_, lw_height(*this) / 2);
        }
    }

    layer()->setBorderWidth(0.5);
    layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::white).colorWithAlphaComponent(0.3).CGColor());
    layer()->setCornerRadius(6);
    setClipsToBounds(true);
}
