/*
 * Registers callbacks for fonts, colours and images on the shared JQStyleSpec at launch. They
 * capture nothing, so they stay valid after the module is released.
 */
#include "QVLifecycle/JQLifecycleStyle.h"

#include "JQStyle/JQStyleSpec.h"

OBJC_REGISTER(JQLifecycleStyle, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleStyle::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleStyle::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleStyle::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleStyle::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    auto spec = JQStyleSpec::sharedInstance();
    spec->setHandleFont([](const std::string&, CGFloat, UIFontWeight) { return std::optional<UIFont>(); });
    spec->setHandleColor([](const std::string&) { return std::optional<UIColor>(); });
    // Absence is a null pointer here, not an empty optional as in the two hooks above.
    spec->setHandleImage([](const std::string&) { return std::shared_ptr<UIImage>(); });
    return true;
}
