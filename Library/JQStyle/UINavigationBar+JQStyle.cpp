/*
 * Reads the palette colour and the screen width when called and hands the bar a finished image, so
 * a later change of width needs another call.
 */
#include "JQStyle/UINavigationBar+JQStyle.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "UIKit/UIScreen.h"

void setDefaultBottomLine(UINavigationBar& bar) {
    const UIColor colour = JQStylePaletteColor(&JQStyleConfiguration::separatorLine);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    bar.setShadowImage(UIImage_imageWithColorPixSize(colour, CGSizeMake(width, 1)));
}
