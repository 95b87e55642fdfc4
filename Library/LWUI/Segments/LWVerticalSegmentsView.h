// A segment bar whose cells run top to bottom, each of the size the data
// source answers.
#pragma once

#include <memory>

#include "LWUI/Segments/LWSegmentsView.h"

class LWVerticalSegmentsView : public LWSegmentsView {
    OBJC_CLASS(LWVerticalSegmentsView, LWSegmentsView)
public:
    using LWSegmentsView::LWSegmentsView;
    static std::shared_ptr<LWVerticalSegmentsView> initWithSelectedIndex(long index) {
        return std::make_shared<LWVerticalSegmentsView>(index);
    }
    void layoutSubviews() override;
};
