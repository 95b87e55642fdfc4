// The heading row of the history: "历史搜索" at the left and a delete button
// at the right that asks the delegate to clear the whole history. Built
// again on every layout pass for type 0 (the only type there is).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewHeaderFooterView.h"

class QVSearchRecordsHeaderDelegate {
public:
    virtual ~QVSearchRecordsHeaderDelegate() = default;
    virtual void didRemoveAllHistoryRecords() = 0;
};

class QVSearchRecordsHeaderView : public UITableViewHeaderFooterView {
    OBJC_CLASS(QVSearchRecordsHeaderView, UITableViewHeaderFooterView)
public:
    static constexpr const char* kTitle = "历史搜索";
    static constexpr const char* kDeleteLabel = "清除历史搜索";

    explicit QVSearchRecordsHeaderView(std::string reuseIdentifier);

    int64_t type() const { return type_; }
    void setType(int64_t type) { type_ = type; setNeedsLayout(); }
    std::shared_ptr<QVSearchRecordsHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSearchRecordsHeaderDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<UILabel>& leftTitle() const { return leftTitle_; }
    const std::shared_ptr<UIButton>& rightBtn() const { return rightBtn_; }

    void layoutSubviews() override;
    void clickRemoveHistoryRecords();

private:
    void initSubviewsTypeHistory();

    int64_t type_ = 0;
    std::weak_ptr<QVSearchRecordsHeaderDelegate> delegate_;
    std::shared_ptr<UILabel> leftTitle_;
    std::shared_ptr<UIButton> rightBtn_;
};
