/*
 * Presents a failure page driven by a configuration object. Construction creates the four subviews
 * through lazy getters, then updateUI copies texts and visibility from the configuration,
 * updateLayout sets sizes, and layoutSubviews stacks everything upwards from the button. Replacing
 * the configuration only stores it: updateUI must be called to show new texts, while the icon and
 * background colour are read just once, during construction.
 */
#include "JQUI/Feedback/JQErrorView.h"

#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQErrorViewConfig);
// The button's action is looked up by this selector string, so it must match the one passed to
// addTarget in create.
OBJC_REGISTER(JQErrorView, [](objc::Class* cls) { cls->addMethod("actionBtnTapped:", &JQErrorView::actionBtnTapped); });

namespace {
constexpr const char* kNoWifiIcon = "empty_icon_nowifi";

// Missing and empty text are treated alike, so neither reserves room in the stack.
bool shows(const std::optional<std::string>& text) { return text && !text->empty(); }

std::shared_ptr<UILabel> styledLabel(const std::string& code) {
    auto label = std::make_shared<UILabel>();
    label->setFont(JQStyleSpec::fontWithCode(code).value_or(UIFont::systemFontOfSize(14)));
    label->setTextColor(JQStyleSpec::colorWithCode(code));
    label->setNumberOfLines(2);
    label->setTextAlignment(NSTextAlignmentCenter);
    return label;
}
}  // namespace

JQErrorViewConfig::JQErrorViewConfig() : backgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white)) {}

JQErrorView::JQErrorView(CGRect frame, std::shared_ptr<JQErrorViewConfig> config)
    : UIView(frame), config_(std::move(config)) {
    // Must come before loadSubViews, because the image view's getter reads the configuration. A
    // null argument gives the default page: the default icon, with no texts and no button.
    if (!config_) config_ = std::make_shared<JQErrorViewConfig>();
    loadSubViews();
    setBackgroundColor(config_->backgroundColor);
    updateUI();
}

std::shared_ptr<JQErrorView> JQErrorView::create(CGRect frame, std::shared_ptr<JQErrorViewConfig> config) {
    auto view = std::make_shared<JQErrorView>(frame, std::move(config));
    // The target is passed as a shared pointer to the view, which doesn't exist yet inside the
    // constructor. A view constructed directly therefore has a button with no action attached.
    view->actionBtn()->addTarget(view, "actionBtnTapped:", UIControlEventTouchUpInside);
    return view;
}

// Calling each getter here creates its view; layoutSubviews uses the members directly and relies
// on that.
void JQErrorView::loadSubViews() {
    addSubview(imageView());
    addSubview(errorReasonLabel());
    addSubview(hintLabel());
    addSubview(actionBtn());
}

std::shared_ptr<UIImageView> JQErrorView::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        const auto& name = config_->iconName;
        // The GIF is loaded from a resource path as an animated image, other names as ordinary
        // images. With no name the image view stays blank but still takes up its 128 points.
        if (name && *name == kNoWifiIcon)
            imageView_->setImage(jqfeedback::animatedImageWithGIFFile(jqfeedback::resourcePath(kNoWifiIcon, "gif", "")));
        else if (name)
            imageView_->setImage(UIImage::imageNamed(*name));
    }
    return imageView_;
}

std::shared_ptr<UILabel> JQErrorView::errorReasonLabel() {
    if (!errorReasonLabel_) errorReasonLabel_ = styledLabel("20_black_regular");
    return errorReasonLabel_;
}

std::shared_ptr<UILabel> JQErrorView::hintLabel() {
    if (!hintLabel_) hintLabel_ = styledLabel("14_gray3_regular");
    return hintLabel_;
}

std::shared_ptr<UIButton> JQErrorView::actionBtn() {
    if (!actionBtn_) {
        actionBtn_ = std::make_shared<UIButton>();
        JQStyleSpec::setButtonStyleWithCode(actionBtn_, "16_white_regular");
        actionBtn_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::gold));
        actionBtn_->layer()->setCornerRadius(2);
        actionBtn_->setClipsToBounds(true);
    }
    return actionBtn_;
}

void JQErrorView::updateUI() {
    errorReasonLabel()->setText(config_->title.value_or(""));
    errorReasonLabel()->setHidden(!shows(config_->title));
    hintLabel()->setText(config_->subTitle.value_or(""));
    hintLabel()->setHidden(!shows(config_->subTitle));
    actionBtn()->setTitle(config_->btnTitle.value_or(""), UIControlStateNormal);
    actionBtn()->setHidden(!shows(config_->btnTitle));
    updateLayout();
}

void JQErrorView::updateLayout() {
    lw_setSize(*imageView(), CGSizeMake(128, 128));
    // Two lines at most, wrapped at the view's width.
    lw_setWidth(*errorReasonLabel(), lw_width(*this));
    errorReasonLabel()->sizeToFit();
    lw_setWidth(*hintLabel(), lw_width(*this));
    hintLabel()->sizeToFit();
    // Leaves 55 points on each side once centred: a view 375 wide gets a button 265 wide.
    lw_setSize(*actionBtn(), CGSizeMake(lw_width(*this) - 110, 40));
    setNeedsLayout();
    // Forces the pass at once, so the new sizes are already positioned when updateUI returns.
    layoutIfNeeded();
}

void JQErrorView::actionBtnTapped(const id&) {
    // Calling an empty std::function throws, hence the test. The handler is read at tap time, so
    // one from a newly set configuration works without updateUI.
    if (config_->btnTappedHandler) config_->btnTappedHandler();
}

void JQErrorView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat midX = lw_width(*this) / 2;
    // The button keeps this position even when hidden, so the rest of the stack hangs from the
    // same line with or without it.
    lw_setY(*actionBtn_, kButtonTop);
    lw_setMiddleX(*actionBtn_, midX);

    lw_setMiddleX(*hintLabel_, midX);
    lw_setBottom(*hintLabel_, lw_y(*actionBtn_) - 48);

    lw_setMiddleX(*errorReasonLabel_, midX);
    // A hidden hint gives its place to the reason line. With a 20-point hint at 228 to 248, the
    // reason ends at 220; without the hint it ends at 248.
    lw_setBottom(*errorReasonLabel_, hintLabel_->isHidden() ? lw_y(*actionBtn_) - 48 : lw_y(*hintLabel_) - 8);

    lw_setMiddleX(*imageView_, midX);
    CGFloat imageBottom = lw_y(*actionBtn_) - 37;
    // The image sits 37 points above the topmost visible text, or above the button line if both
    // are hidden. A reason line starting at 192 puts the image at 27 to 155; with no texts it
    // spans 131 to 259.
    if (!errorReasonLabel_->isHidden()) imageBottom = lw_y(*errorReasonLabel_) - 37;
    else if (!hintLabel_->isHidden()) imageBottom = lw_y(*hintLabel_) - 37;
    lw_setBottom(*imageView_, imageBottom);
}
