// One row of the permission screen: a permission kind, its last known
// status and the action text derived from it ("已开启" in grey once granted,
// "去设置" otherwise, none while the status is unknown).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QVSystemAuth/Classes/QVSystemAuth.h"
#include "Runtime/Runtime.h"

class QVSystemAuthItemViewModel : public NSObject {
    OBJC_CLASS(QVSystemAuthItemViewModel, NSObject)
public:
    QVSystemAuthItemViewModel() = default;
    QVSystemAuthItemViewModel(std::string titile, std::string subtitle, unsigned long type);
    ~QVSystemAuthItemViewModel() override;

    std::string titile;  // spelled so by the app
    std::string subtitle;
    std::optional<std::string> rightTitle;
    std::string rightTitleColorHexString = "333333";
    unsigned long type = 0;
    unsigned long status = QVSystemAuthStatusUnknown;

    // Queries the status of the row's kind, then config, then the block.
    // The row is held weakly while the query is pending.
    void checkWithCallBack(std::function<void()> callBack);
    // Requests the row's kind, then checks again as above.
    void requestWithCallBack(std::function<void()> callBack);
    // The action text and colour of the status.
    void config();
};

using QVSystemAuthItemViewModelPtr = std::shared_ptr<QVSystemAuthItemViewModel>;
