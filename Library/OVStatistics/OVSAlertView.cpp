/*
 * Builds a message box and puts it in a window of its own until its button is tapped. Layout runs
 * from top to bottom: the label is measured, the button is placed under it, and the box takes its
 * size from the button, so these steps cannot change places. A tap goes by method name to
 * enterButtonClicked and on to hidden, which undoes what show set up.
 */
#include "OVStatistics/OVSAlertView.h"

#include "Graphics/NSAttributedString.h"
#include "OVStatistics/Util/UIColor+OVS.h"
#include "OVStatistics/Util/UIView+OVSFrame.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

// Makes the method reachable by name; the string must stay equal to the one given to addTarget
// below.
OBJC_REGISTER(OVSAlertView, [](objc::Class* cls) { cls->addMethod("enterButtonClicked", &OVSAlertView::enterButtonClicked); });

std::shared_ptr<OVSAlertView> OVSAlertView::initWithMsg(const std::optional<std::string>& message) {
    auto alert = std::make_shared<OVSAlertView>();
    auto screen = UIScreen::mainScreen();
    const CGFloat screenWidth = screen->bounds().size.width;
    alert->setBackgroundColor(UIColor::whiteColor());
    alert->layer()->setCornerRadius(4);

    const UIFont font = UIFont::systemFontOfSize(10);
    const UIColor textColor = ovs_colorWithHexString("0x333333", 1);
    auto label = std::make_shared<UILabel>();
    label->setTextColor(textColor);
    label->setFont(font);
    // Zero means no line limit, so long messages wrap and the measured height grows with them.
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignmentLeft);
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 4;
    paragraph.alignment = NSTextAlignmentLeft;
    NSAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = textColor;
    attributes.paragraphStyle = paragraph;
    label->setAttributedText(NSAttributedString(message.value_or(""), attributes));
    ovs_setOrigin(*label, CGPointMake(10, 10));
    // The label is 20 points narrower than the box, which leaves 10 on each side: on a screen 320
    // wide the label is 270 and the box 290.
    ovs_setWidth(*label, screenWidth - 50);
    ovs_setHeight(*label, label->sizeThatFits(CGSizeMake(screenWidth - 50, CGFLOAT_MAX)).height);
    alert->addSubview(label);
    alert->infoLabel_ = label;

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("确定", UIControlStateNormal);
    button->setTitleColor(ovs_colorWithHexString("0x000000", 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    // One device pixel: 0.5 points at scale 2.
    button->layer()->setBorderWidth(1 / screen->scale());
    button->layer()->setCornerRadius(2);
    button->setClipsToBounds(true);
    ovs_setSize(*button, CGSizeMake(screenWidth - 30, 50));
    ovs_setOrigin(*button, CGPointMake(0, ovs_bottom(*label) + 10));
    button->addTarget(alert, "enterButtonClicked", UIControlEventTouchUpInside);
    alert->addSubview(button);
    alert->btn_ = button;

    // With a label 24 high, its bottom is at 34, the button runs from 44 to 94, and the box is 94
    // high.
    ovs_setSize(*alert, CGSizeMake(ovs_width(*button), ovs_bottom(*button)));
    return alert;
}

void OVSAlertView::show() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, screen.size.width, screen.size.height));
    window->setBackgroundColor(ovs_colorWithHexString("0x000000", 0.5));
    // Held in the member so that hidden() can find the window later.
    window_ = window;
    window->addSubview(self_as<OVSAlertView>());
    setCenter(CGPointMake(ovs_middleX(*window), ovs_middleY(*window)));
    window->setWindowLevel(UIWindowLevelAlert);
    window->makeKeyAndVisible();
}

void OVSAlertView::hidden() {
    // The window owns this view while shown: keep both alive until done.
    auto self = self_as<OVSAlertView>();
    // The move empties the member, so a second call finds no window and leaves out the last step.
    auto window = std::move(window_);
    removeFromSuperview();
    if (window) window->setHidden(true);
}

void OVSAlertView::enterButtonClicked() { hidden(); }
