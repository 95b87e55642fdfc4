/*
 * Takes the captcha id out of the launch configuration and hands it to the captcha manager at
 * didFinishLaunching; between the two calls the id waits in appKey_.
 */
#include "QVVerifyCode/JQLifecycleVerifyCode.h"

#include "QVVerifyCode/QVVerifyCodeMnager.h"

OBJC_REGISTER(JQLifecycleVerifyCode, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleVerifyCode::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleVerifyCode::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleVerifyCode::initWithConfig(const nlohmann::json& config) {
    // Reset first, so a configuration whose appKey is missing or not a string, such as the number
    // 12, leaves no earlier id behind.
    appKey_.reset();
    if (config.is_object()) {
        auto it = config.find("appKey");
        if (it != config.end() && it->is_string()) appKey_ = it->get<std::string>();
    }
    return shared_from_this();
}

bool JQLifecycleVerifyCode::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                     const UIApplicationLaunchOptions&) {
    QVVerifyCodeMnager::manager()->configureVerifyCode(appKey_);
    return true;
}
