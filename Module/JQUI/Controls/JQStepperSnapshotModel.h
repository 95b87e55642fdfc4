// What a base stepper's disabled look hides: the buttons' enabled states
// and the value field's colours, to put back when the look is left.
#pragma once

#include <optional>

#include "Graphics/UIColor.h"

struct JQStepperSnapshotModel {
    bool increaseHidden = false;  // the increase button was enabled
    bool decreaseHidden = false;  // the decrease button was enabled
    std::optional<UIColor> valueColor;
    std::optional<UIColor> layerBorderColor;
};
