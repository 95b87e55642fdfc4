#include "QVSearch/Classes/QVSearchImages.h"

#include <functional>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

namespace {

std::shared_ptr<UIImage> drawnImage(const std::string& name) {
    const CGSize icon = CGSizeMake(14, 14);
    if (name == "search_home_searchbox_ic")
        return jqf::drawnImage(icon, [](const CGContextRef& c) {
            CGContextSetRGBStrokeColor(c, 0.45, 0.45, 0.45, 1);
            CGContextSetLineWidth(c, 1.5);
            // The circle has its centre at 5.5 and a radius of 4.5, so its lower right rim is near
            // 8.7 on both axes; the handle starts at 8.8 to join it without a gap.
            CGContextStrokeEllipseInRect(c, CGRectMake(1, 1, 9, 9));
            CGContextMoveToPoint(c, 8.8, 8.8);
            CGContextAddLineToPoint(c, 13, 13);
            CGContextStrokePath(c);
        });
    // Both states share one drawing and differ only in the grey, the "sel" one being darker.
    if (name == "search_home_search_clear_nor" || name == "search_home_search_clear_sel")
        return jqf::drawnImage(icon, [dark = name == "search_home_search_clear_sel"](const CGContextRef& c) {
            const CGFloat grey = dark ? 0.55 : 0.75;
            CGContextSetRGBFillColor(c, grey, grey, grey, 1);
            // The disc is filled first so that the white cross lies on top of it.
            CGContextFillEllipseInRect(c, CGRectMake(0, 0, 14, 14));
            CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
            CGContextSetLineWidth(c, 1.3);
            CGContextMoveToPoint(c, 4.5, 4.5);
            CGContextAddLineToPoint(c, 9.5, 9.5);
            CGContextMoveToPoint(c, 9.5, 4.5);
            CGContextAddLineToPoint(c, 4.5, 9.5);
            CGContextStrokePath(c);
        });
    // The normal state ends in "nol" here but in "nor" for the clear button; callers must use
    // these spellings.
    if (name == "search_home_search_delete_nol" || name == "search_home_search_delete_sel")
        return jqf::drawnImage(icon, [dark = name == "search_home_search_delete_sel"](const CGContextRef& c) {
            const CGFloat grey = dark ? 0.25 : 0.5;
            CGContextSetRGBStrokeColor(c, grey, grey, grey, 1);
            CGContextSetLineWidth(c, 1.2);
            CGContextMoveToPoint(c, 1.5, 3.5);
            CGContextAddLineToPoint(c, 12.5, 3.5);
            CGContextMoveToPoint(c, 5, 3.5);
            CGContextAddLineToPoint(c, 5.5, 1.5);
            CGContextAddLineToPoint(c, 8.5, 1.5);
            CGContextAddLineToPoint(c, 9, 3.5);
            // The lid is stroked before the body because CGContextStrokeRect clears the current
            // path, which would drop the lines collected so far. The two inner bars then form a
            // new path.
            CGContextStrokePath(c);
            CGContextStrokeRect(c, CGRectMake(3, 3.5, 8, 9.5));
            CGContextMoveToPoint(c, 5.8, 6);
            CGContextAddLineToPoint(c, 5.8, 11);
            CGContextMoveToPoint(c, 8.2, 6);
            CGContextAddLineToPoint(c, 8.2, 11);
            CGContextStrokePath(c);
        });
    return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> QVSearchImageNamed(const std::string& name) {
    if (auto image = UIImage_jq_imageNamed(name, "QVSearch")) return image;
    return drawnImage(name);
}
