// The share picture's save panel, for the reservation detail's share card:
// showShareImage downloads the picture and shows it in the overlay window;
// its "保存图片" button saves it to the photo library and closes the panel.
// The result block hears "图片下载失败，请重试！" (NO) when the picture does
// not arrive or is no picture, "保存失败" (NO) when saving fails and
// "图片已保存到本地相册" (YES) once saved. Closing the panel by a tap beside the
// picture reports nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

class UIImage;
class QVShareViewController;

class QVShareManager {
public:
    using Callback = std::function<void(bool success, const std::string& message)>;

    static std::shared_ptr<QVShareManager> sharedInstance();

    std::shared_ptr<UIImage> shareImage;
    Callback callback;

    void showShareImage(const std::string& url, Callback callback);
    // Builds the panel for the picture and shows it; nothing for no picture.
    void showWindow(const std::shared_ptr<UIImage>& image);
    // The save button's action.
    void closeWindow();
};
