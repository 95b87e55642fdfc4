// The control tests' fixture: the view tests' window, root view, manual
// clock and style images, and a picture folder for the controls' looks.
#pragma once

#include <string>

#include "support/TestSupport.h"
#include "support/ViewsTestSupport.h"

namespace controls_test {

using views_test::sameColor;

class ControlsTest : public views_test::ViewsTest {
protected:
    std::string picture(const std::string& name) const {
        return (kvtest::pictureDir("JQUIControls") / name).string();
    }
};

}  // namespace controls_test
