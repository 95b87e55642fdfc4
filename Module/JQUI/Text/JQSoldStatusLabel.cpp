/*
 * Maps a numeric stock state to the look of a badge. setStatus stores the value and statusChanged
 * picks the matching appearance; the constructor takes the same path with the initial 0, so a new
 * badge starts hidden.
 */
#include "JQUI/Text/JQSoldStatusLabel.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQSoldStatusLabel);

JQSoldStatusLabel::JQSoldStatusLabel(CGRect frame) : UILabel(frame) {
    setTextAlignment(NSTextAlignmentCenter);
    if (auto font = JQStyleSpec::fontWithFontCode("12_regular")) setFont(*font);
    layer()->setCornerRadius(2);
    statusChanged();
}

void JQSoldStatusLabel::setStatus(uint64_t status) {
    // Stored even when statusChanged has no case for it, so status() can return a value the badge
    // does not show.
    status_ = status;
    statusChanged();
}

void JQSoldStatusLabel::statusChanged() {
    switch (status_) {
        case 0: setNormalStatusAppearance(); break;
        case 1: setFewStatusAppearance(); break;
        case 2: setSoldOutAppearance(); break;
        default: break;
    }
}

// Text and colours stay from the last visible state; the other two appearances must therefore
// unhide the label themselves.
void JQSoldStatusLabel::setNormalStatusAppearance() { setHidden(true); }

void JQSoldStatusLabel::setFewStatusAppearance() {
    setText("库存紧张");
    setTextColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::brand).colorWithAlphaComponent(0.8));
    setHidden(false);
}

void JQSoldStatusLabel::setSoldOutAppearance() {
    setText("已售罄");
    setTextColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    setBackgroundColor(UIColor_colorWithHexString("#B4B4B4", 1));
    setHidden(false);
}
