// An image-skinned count control around one JQStepper that it holds and
// whose delegate it is: it turns the stepper's limit messages into enabled
// and disabled buttons and into messages to its own weak delegate, shows the
// value as a whole number, takes its limits from unsigned counts, and can be
// put into a disabled look and restored. Subclasses supply the images in
// initValues; they are applied once, at creation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "JQUI/Controls/JQStepper.h"
#include "JQUI/Controls/JQStepperSnapshotModel.h"
#include "UIKit/UIImage.h"

class JQBaseStepper;

// Every message is optional; the defaults do nothing.
class JQBaseStepperDelegate {
public:
    virtual ~JQBaseStepperDelegate() = default;
    virtual void baseStepperReachMax(JQBaseStepper* stepper, int64_t maxValue) {}
    virtual void baseStepperDidReachMax(JQBaseStepper* stepper, int64_t maxValue) {}
    virtual void baseStepperDidIncrease(JQBaseStepper* stepper, bool didReachMax) {}
    virtual void baseStepperDidDecrease(JQBaseStepper* stepper) {}
};

class JQBaseStepper : public UIView, public JQStepperDelegate {
    OBJC_CLASS(JQBaseStepper, UIView)
public:
    // initWithFrame:, for a subclass T whose initValues sets the images.
    template <class T = JQBaseStepper>
    static std::shared_ptr<T> create(CGRect frame) {
        auto stepper = std::make_shared<T>(frame);
        stepper->initValues();
        stepper->loadSubViews();
        return stepper;
    }
    explicit JQBaseStepper(CGRect frame) : UIView(frame) {}

    const std::shared_ptr<JQStepper>& stepper() const { return stepper_; }
    const std::shared_ptr<UIButton>& valueBkgFrame() const { return valueBkgFrame_; }
    uint64_t minCount() const { return minCount_; }
    void setMinCount(uint64_t count);
    uint64_t maxCount() const { return maxCount_; }
    void setMaxCount(uint64_t count);
    double stepperValue() const { return stepper_ ? stepper_->value() : 0; }
    void setStepperValue(double value);
    const JQStepper::EventBlock& eventBlock() const { return eventBlock_; }
    void setEventBlock(JQStepper::EventBlock block);
    std::shared_ptr<JQBaseStepperDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQBaseStepperDelegate>& delegate) { delegate_ = delegate; }

    std::shared_ptr<UIImage> minusHighlightImage, plusHighlightImage, minusNormalImage, plusNormalImage,
        decreaseBorderImage, decreaseBorderHighlightImage, increaseBorderImage, increaseBorderHighlightImage,
        valueBorderImage, valueBorderHighlightImage;

    void setToDisabled();
    void recoverToOriginalStatus();
    bool isShowingDisabledLook() const { return snapshot_.has_value(); }

    void layoutSubviews() override;

    // The inner stepper's messages.
    void stepperReachMax(JQStepper* stepper, int64_t maxValue) override;
    void stepperReachMin(JQStepper* stepper, int64_t minValue) override;
    void stepperReturnFromMax(JQStepper* stepper) override;
    void stepperReturnFromMin(JQStepper* stepper) override;
    void stepperDidReachMax(JQStepper* stepper, int64_t maxValue) override;
    void stepperDidIncrease(JQStepper* stepper, bool didReachMax) override;
    void stepperDidDecrease(JQStepper* stepper) override;

protected:
    // Subclasses set the images here.
    virtual void initValues() {}
    virtual void loadSubViews();

private:
    void maxSkuCountChanged();

    std::shared_ptr<JQStepper> stepper_;
    std::shared_ptr<UIButton> valueBkgFrame_;
    uint64_t minCount_ = 0, maxCount_ = 0;
    JQStepper::EventBlock eventBlock_;
    std::weak_ptr<JQBaseStepperDelegate> delegate_;
    std::optional<JQStepperSnapshotModel> snapshot_;
};
