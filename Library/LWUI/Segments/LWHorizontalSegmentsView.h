// A segment bar whose cells run left to right, each of the size the data
// source answers.
#pragma once

#include <memory>

#include "LWUI/Segments/LWSegmentsView.h"

class LWHorizontalSegmentsView : public LWSegmentsView {
    OBJC_CLASS(LWHorizontalSegmentsView, LWSegmentsView)
public:
    using LWSegmentsView::LWSegmentsView;
    static std::shared_ptr<LWHorizontalSegmentsView> initWithSelectedIndex(long index) {
        return std::make_shared<LWHorizontalSegmentsView>(index);
    }
    void layoutSubviews() override;
};
