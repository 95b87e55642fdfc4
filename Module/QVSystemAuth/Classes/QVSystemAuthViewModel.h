// The permission screen's list: camera, photo library, notifications,
// location and "other" (the settings page for the rest, such as network
// use), in that order. Cellular data has no row.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "QVSystemAuth/Classes/QVSystemAuthItemViewModel.h"
#include "Runtime/Runtime.h"

class QVSystemAuthViewModel : public NSObject {
    OBJC_CLASS(QVSystemAuthViewModel, NSObject)
public:
    QVSystemAuthViewModel();
    ~QVSystemAuthViewModel() override;

    std::vector<QVSystemAuthItemViewModelPtr> itemViewModels;

    // Checks every row; the block runs once, when the last row has answered.
    void checkAuthWithCallBack(std::function<void()> callBack);
    // Requests every row in turn; the block runs after each row.
    void requestAuthWithCallBack(std::function<void()> callBack);
};
