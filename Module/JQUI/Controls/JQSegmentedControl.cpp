/*
 * Builds a row of buttons that act as one choice and keeps them in step with a stored index.
 * create makes the control and then its buttons, whose taps come back through didClickButton; the
 * button's tag is turned into an index and handed to setSelectedIndex, the same path that code
 * uses. From there selectedIndexChange refreshes the buttons and informs the delegate. Tags tie
 * the steps together, so they must keep matching the buttons' positions.
 */
#include "JQUI/Controls/JQSegmentedControl.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Support/JQUIDrawing.h"

OBJC_REGISTER(JQSegmentedControl, [](objc::Class* cls) {
    // The buttons find their action by this name, so it must equal the one given to addTarget.
    cls->addMethod("didClickButton:", &JQSegmentedControl::didClickButton);
});

std::shared_ptr<JQSegmentedControl> JQSegmentedControl::create(CGRect frame, const std::vector<std::string>& titles,
                                                               std::optional<UIFont> font) {
    // Refusing an empty list also protects layoutSubviews, which divides by the number of buttons.
    if (titles.empty()) return nullptr;
    auto control = std::make_shared<JQSegmentedControl>(frame, titles);
    control->selectedIndexChange();  // finds no buttons yet: nothing shows selected
    control->loadSubviewsWithFont(std::move(font));
    return control;
}

JQSegmentedControl::JQSegmentedControl(CGRect frame, std::vector<std::string> titles)
    : UIView(frame), titles_(std::move(titles)) {}

void JQSegmentedControl::loadSubviewsWithFont(std::optional<UIFont> font) {
    container_ = std::make_shared<UIView>(bounds());
    container_->layer()->setBorderColor(JQStylePaletteColor(&JQStyleConfiguration::gray2).CGColor());
    container_->layer()->setBorderWidth(jqui::hairline());
    container_->setClipsToBounds(true);
    const UIFont titleFont =
        font ? *font : JQStyleSpec::fontWithFontCode("14_regular").value_or(UIFont::systemFontOfSize(14));
    auto self = self_as<JQSegmentedControl>();
    for (size_t i = 0; i < titles_.size(); ++i) {
        auto button = JQButton::jq_RedHollowButtonWithSelecteState();
        button->setTag(kTagBase + static_cast<long>(i));
        button->titleLabel()->setFont(titleFont);
        button->setTitle(titles_[i], UIControlStateNormal);
        button->addTarget(self, "didClickButton:", UIControlEventTouchUpInside);
        buttons_.push_back(button);
        container_->addSubview(button);
    }
    addSubview(container_);
    // Called directly so that the segments have their frames as soon as create returns, before a
    // layout pass.
    layoutSubviews();
}

void JQSegmentedControl::layoutSubviews() {
    UIView::layoutSubviews();
    // A layout pass can come before the container and its buttons are built.
    if (!container_) return;
    const CGFloat W = bounds().size.width, H = bounds().size.height;
    const CGFloat s = jqui::hairline();
    container_->setFrame(bounds());
    container_->layer()->setCornerRadius(H / 2);
    // Neighbours overlap by one hairline so their borders coincide.
    const CGFloat w = W / static_cast<CGFloat>(buttons_.size()) + s;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // With W = 300, three segments and s = 0.5, w is 100.5 and x is 0, 100 and 200. The last
        // segment ends at 300.5, and the container clips the extra hairline.
        const CGFloat x = static_cast<CGFloat>(i) * w - static_cast<CGFloat>(i) * s;
        buttons_[i]->setFrame(CGRectMake(x, 0, w, H));
    }
}

void JQSegmentedControl::didClickButton(const id& sender) {
    // A sender that is not a button has no tag to read and is ignored.
    if (auto* button = dynamic_cast<UIButton*>(sender.get())) setSelectedIndex(button->tag() - kTagBase);
}

void JQSegmentedControl::setSelectedIndex(int64_t index) {
    selectedIndex_ = index;
    selectedIndexChange();
}

void JQSegmentedControl::selectedIndexChange() {
    // The index is stored before this runs, so a delegate that reads selectedIndex() gets the new
    // value. Visiting all the buttons also clears the previous selection.
    for (const auto& button : buttons_) button->setSelected(button->tag() - kTagBase == selectedIndex_);
    if (auto d = delegate()) d->segmentedControlDidSelectAtIndex(this, selectedIndex_);
}
