/*
 * Wraps a stepper in images and passes its events on. loadSubViews builds the inner stepper,
 * dresses its buttons and value field, and connects itself as delegate last, once the parts those
 * messages act on exist. From then on a change of value travels through the wrapper block set in
 * setEventBlock, while limit messages arrive through the stepper... overrides, which switch
 * buttons or inform the outer delegate. The disabled look is a saved snapshot of button and colour
 * state that recoverToOriginalStatus puts back.
 */
#include "JQUI/Controls/JQBaseStepper.h"

#include <cstdio>

#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Support/JQUIDrawing.h"

OBJC_REGISTER(JQBaseStepper);

void JQBaseStepper::loadSubViews() {
    stepper_ = JQStepper::create();
    // Passing no block still installs the wrapper, so the field shows whole numbers even when no
    // caller listens.
    setEventBlock(nullptr);
    auto plus = stepper_->increaseButton(), minus = stepper_->decreaseButton();
    plus->setImage(plusNormalImage, UIControlStateNormal);
    plus->setImage(plusHighlightImage, UIControlStateDisabled);
    plus->setBackgroundImage(increaseBorderImage, UIControlStateNormal);
    plus->setBackgroundImage(increaseBorderHighlightImage, UIControlStateDisabled);
    minus->setImage(minusNormalImage, UIControlStateNormal);
    minus->setImage(minusHighlightImage, UIControlStateDisabled);
    minus->setBackgroundImage(decreaseBorderImage, UIControlStateNormal);
    minus->setBackgroundImage(decreaseBorderHighlightImage, UIControlStateDisabled);
    auto field = stepper_->valueLabel();
    // The image frame needs both pictures, one for each state; with either missing, the field gets
    // a plain hairline border instead.
    if (valueBorderImage && valueBorderHighlightImage) {
        valueBkgFrame_ = UIButton::buttonWithType(UIButtonType::Custom);
        // The 10-point caps keep the corners of the border image unstretched while its middle
        // grows with the field.
        const UIEdgeInsets caps = UIEdgeInsetsMake(10, 10, 10, 10);
        valueBkgFrame_->setBackgroundImage(valueBorderImage->resizableImageWithCapInsets(caps), UIControlStateNormal);
        valueBkgFrame_->setBackgroundImage(valueBorderHighlightImage->resizableImageWithCapInsets(caps),
                                           UIControlStateDisabled);
        // The button serves purely as a picture with a normal and a disabled state, so it must not
        // take touches.
        valueBkgFrame_->setUserInteractionEnabled(false);
        field->addSubview(valueBkgFrame_);
        field->setClipsToBounds(false);
    } else {
        field->layer()->setBorderWidth(jqui::hairline());
        field->layer()->setBorderColor(jqui::hexColor(0x666666).CGColor());
    }
    addSubview(stepper_);
    // Replays the current state: at a value of 1 = the minimum the decrease
    // button starts disabled.
    stepper_->setDelegate(std::static_pointer_cast<JQStepperDelegate>(self_as<JQBaseStepper>()));
}

// Stores the caller's block and gives the stepper a wrapper around it. The wrapper reads
// eventBlock_ when it fires and writes the field's text first, so the caller's block already finds
// the new number shown. The reference is weak because this view owns the stepper that holds the
// wrapper; a strong one would form a cycle.
void JQBaseStepper::setEventBlock(JQStepper::EventBlock block) {
    eventBlock_ = std::move(block);
    if (!stepper_) return;
    std::weak_ptr<JQBaseStepper> weakSelf = self_as<JQBaseStepper>();
    stepper_->setEventBlock([weakSelf](int64_t change) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->stepper_->valueLabel()->setText(JQStepper::wholeNumber(self->stepper_->value()));
        if (self->eventBlock_) self->eventBlock_(change);
    });
}

void JQBaseStepper::setMinCount(uint64_t count) {
    minCount_ = count;
    // The stepper works in double, which holds whole counts exactly up to 2^53.
    if (stepper_) stepper_->setMinimumValue(static_cast<double>(count));
}

void JQBaseStepper::setMaxCount(uint64_t count) {
    maxCount_ = count;
    maxSkuCountChanged();
}

void JQBaseStepper::maxSkuCountChanged() {
    if (stepper_) stepper_->setMaximumValue(static_cast<double>(maxCount_));
}

void JQBaseStepper::setStepperValue(double value) {
    if (stepper_) stepper_->resetStepper(value);
}

void JQBaseStepper::setToDisabled() {
    // A second call must not take a new snapshot: it would record the buttons as disabled, and
    // recovery would then leave them so.
    if (snapshot_ || !stepper_) return;
    auto field = stepper_->valueLabel();
    JQStepperSnapshotModel snapshot;
    // Despite their names, these two fields hold whether each button was enabled. At the minimum,
    // for example, they are true for increase and false for decrease, and recovery brings back
    // just that pair.
    snapshot.increaseHidden = stepper_->increaseButton()->isEnabled();
    snapshot.decreaseHidden = stepper_->decreaseButton()->isEnabled();
    snapshot.valueColor = field->textColor();
    snapshot.layerBorderColor = UIColor(field->layer()->borderColor());
    snapshot_ = snapshot;
    stepper_->increaseButton()->setEnabled(false);
    stepper_->decreaseButton()->setEnabled(false);
    field->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray4));
    if (valueBkgFrame_) valueBkgFrame_->setEnabled(false);
}

void JQBaseStepper::recoverToOriginalStatus() {
    if (!snapshot_ || !stepper_) return;
    stepper_->increaseButton()->setEnabled(snapshot_->increaseHidden);
    stepper_->decreaseButton()->setEnabled(snapshot_->decreaseHidden);
    if (valueBkgFrame_) valueBkgFrame_->setEnabled(true);
    stepper_->valueLabel()->setTextColor(snapshot_->valueColor);
    // Clearing the snapshot ends the disabled look and lets the next setToDisabled record fresh
    // state.
    snapshot_.reset();
}

void JQBaseStepper::layoutSubviews() {
    UIView::layoutSubviews();
    // The frame is a subview of the value field, so it takes the field's bounds, not its frame in
    // the stepper.
    if (valueBkgFrame_) valueBkgFrame_->setFrame(stepper_->valueLabel()->bounds());
}

void JQBaseStepper::stepperReachMax(JQStepper*, int64_t maxValue) {
    if (auto d = delegate()) d->baseStepperReachMax(this, maxValue);
}

void JQBaseStepper::stepperDidReachMax(JQStepper*, int64_t maxValue) {
    if (auto d = delegate()) d->baseStepperDidReachMax(this, maxValue);
}

// The minimum is handled here alone: the outer delegate has no message for it.
// stepperReturnFromMin undoes this.
void JQBaseStepper::stepperReachMin(JQStepper* stepper, int64_t) { stepper->decreaseButton()->setEnabled(false); }

void JQBaseStepper::stepperReturnFromMax(JQStepper* stepper) { stepper->increaseButton()->setEnabled(true); }

void JQBaseStepper::stepperReturnFromMin(JQStepper* stepper) { stepper->decreaseButton()->setEnabled(true); }

void JQBaseStepper::stepperDidIncrease(JQStepper*, bool didReachMax) {
    if (auto d = delegate()) d->baseStepperDidIncrease(this, didReachMax);
}

void JQBaseStepper::stepperDidDecrease(JQStepper*) {
    if (auto d = delegate()) d->baseStepperDidDecrease(this);
}
