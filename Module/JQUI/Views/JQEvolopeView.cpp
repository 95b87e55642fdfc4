/*
 * Sets up an image view whose width is read from the main screen once, at construction.
 */
#include "JQUI/Views/JQEvolopeView.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQEvolopeView);

JQEvolopeView::JQEvolopeView()
    : UIImageView(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 5)) {
    setImage(UIImage_jq_imageNamed("address_envelope", "JQUI"));
}
