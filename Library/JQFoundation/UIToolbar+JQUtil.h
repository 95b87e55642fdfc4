// The two-button keyboard accessory bar: a cancel button at the left, an OK
// button at the right, each running a block kept on the bar.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIToolbar.h"

// The bar titled "完成" (OK) and "取消" (cancel).
std::shared_ptr<UIToolbar> UIToolbar_jq_inputAccessoryViewOKHanlderCancelHanlder(std::function<void()> okHandler,
                                                                                 std::function<void()> cancelHandler);
// A bar as wide as the screen and 44 points high, grey (199/255): a 60 x 30
// cancel button, a flexible space and a 60 x 30 OK button, both in the
// foundation settings' regular_15 and the system blue. Their taps send
// "cancelBtnTapped" / "okBtnTapped" to the bar. The caller installs the bar
// as an input accessory view.
std::shared_ptr<UIToolbar> UIToolbar_jq_inputAccessoryViewOKHanlderOKTitleCancelHanlderCancelTitle(
    std::function<void()> okHandler, const std::string& okTitle, std::function<void()> cancelHandler,
    const std::string& cancelTitle);

// Run the bar's OK / cancel block, if it has one. Every toolbar also
// answers them as the runtime selectors "okBtnTapped" and "cancelBtnTapped".
void okBtnTapped(UIToolbar& toolbar);
void cancelBtnTapped(UIToolbar& toolbar);
