// What the mall's screens show when a load fails: the retry page (icon
// "empty_icon_nowifi", button "点击重试"), and the toast "未检测到网络信号"
// for a failure that came with a message while the device is offline.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Feedback/JQErrorView.h"

// A hidden retry page over `frame`; the button runs `retry`.
std::shared_ptr<JQErrorView> QVMallMakeErrorView(CGRect frame, std::function<void()> retry);
void QVMallToastWhenOffline(const std::shared_ptr<UIView>& host, const std::optional<std::string>& message);
