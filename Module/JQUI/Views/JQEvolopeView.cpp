#include "JQEvolopeView.h"

#include "NSBundle+JQPodBundle.h"
#include "UIScreen.h"

OBJC_REGISTER(JQEvolopeView);

JQEvolopeView::JQEvolopeView()
    : UIImageView(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 5)) {
    setImage(UIImage_jq_imageNamed("address_envelope", "JQUI"));
}
