// Paying an existing order again, shared by the order list and the detail:
// fetch its pay data and open the cashier bridge ("zuderezado://qvpaysdk")
// with exactly the six parameters it takes ("" for each missing one). A
// failure shows the server's message for 4030, "请稍后重试！" for HTTP 429.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIView.h"

void QVOrderPayAgain(const std::string& orderId, const std::shared_ptr<UIView>& toastHost);
