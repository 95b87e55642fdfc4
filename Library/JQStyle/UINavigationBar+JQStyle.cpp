#include "JQStyle/UINavigationBar+JQStyle.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "UIKit/UIScreen.h"

void setDefaultBottomLine(UINavigationBar& bar) {
    const UIColor colour =
        JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->separatorLine())
            .value_or(UIColor::clearColor());
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    bar.setShadowImage(UIImage_imageWithColorPixSize(colour, CGSizeMake(width, 1)));
}
