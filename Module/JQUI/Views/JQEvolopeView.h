// The decorative envelope stripe under an address: the "JQUI" bundle's
// "address_envelope" image, screen width by 5 pt.
#pragma once

#include "UIKit/UIImageView.h"

class JQEvolopeView : public UIImageView {
    OBJC_CLASS(JQEvolopeView, UIImageView)
public:
    JQEvolopeView();
};
