// One labelled row of the real-name screen: an input row (caption and text
// field) or a display row (caption and value).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"

class QVIDAuthItemView : public UIView {
    OBJC_CLASS(QVIDAuthItemView, UIView)
public:
    static constexpr int64_t kInputRow = 0;
    static constexpr int64_t kDisplayRow = 1;

    static std::shared_ptr<QVIDAuthItemView> create();

    int64_t viewType() const { return viewType_; }
    void setViewType(int64_t viewType);

    const std::shared_ptr<UILabel>& leftLabel() const { return leftLabel_; }
    const std::shared_ptr<UILabel>& rightLabel() const { return rightLabel_; }
    const std::shared_ptr<UITextField>& inputField() const { return inputField_; }

    void setPlaceholder(const std::string& placeholder);
    // One style code for caption and value (the field keeps its font).
    void changeStyleCode(const std::string& styleCode);

    void layoutSubviews() override;

    QVIDAuthItemView() = default;

private:
    int64_t viewType_ = kInputRow;
    std::shared_ptr<UILabel> leftLabel_;
    std::shared_ptr<UILabel> rightLabel_;
    std::shared_ptr<UITextField> inputField_;
};
