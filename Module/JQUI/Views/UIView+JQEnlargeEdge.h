// Views that grow by a fixed extra width and height whenever they are sized
// to fit. The extras are kept on the view under "widthNameKey" and
// "heightNameKey" as 32-bit floats. Linking this library exchanges the
// platform's sizeToFit of every view for adaptSizeThatFits.
#pragma once

#include "UIKit/UIView.h"

// -[UIView setEnlargeEdgeWithWidth:height:]
void setEnlargeEdgeWithWidth(UIView& view, CGFloat width, CGFloat height);
// -[UIView setEnlargeEdge:] (a size)
void setEnlargeEdge(UIView& view, CGSize size);
// -[UIView enlargedRect]: for a button its touch area, for other views the
// bounds with the extras added to the size when both are set, else the bounds.
CGRect enlargedRect(const UIView& view);
// -[UIView adaptSizeThatFits]: the platform's sizeToFit, then the width grows
// by the extra width and the height by the extra height when set.
void adaptSizeThatFits(UIView& view);
