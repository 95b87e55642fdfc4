#include "UINavigationBar+JQStyle.h"

#include "JQStyleConfiguration.h"
#include "JQStyleSpec.h"
#include "UIImage+JQColor.h"
#include "UIScreen.h"

void setDefaultBottomLine(UINavigationBar& bar) {
    const UIColor colour =
        JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->separatorLine())
            .value_or(UIColor::clearColor());
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    bar.setShadowImage(UIImage_imageWithColorPixSize(colour, CGSizeMake(width, 1)));
}
