/*
 * Connects the foundation library to the app at launch: its log callback is pointed at jq_ALLog,
 * then the shared JQFConfig receives palette colours, a card scale derived from the screen width
 * and three fonts. The module keeps no state of its own; its effects live in those shared objects.
 */
#include "QVLifecycle/JQLifecycleFoundation.h"

#include "JQFoundation/JQFAdditionalLogger.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "QVLog/QVLogger.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQLifecycleFoundation, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleFoundation::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleFoundation::applicationDidFinishLaunchingWithOptions);
});

namespace {

UIFont fontCode(const char* code) { return JQStyleSpec::fontWithFontCode(code).value_or(UIFont::systemFontOfSize(14)); }

}  // namespace

id JQLifecycleFoundation::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleFoundation::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                     const UIApplicationLaunchOptions&) {
    // Messages arrive already formatted, so they go to jq_ALLog, which takes plain text;
    // QVLogger::logWithLevel would read a "%" in them as a format directive.
    JQFAdditionalLogger::setBlock([](int level, const char* file, int line, const char* prefix,
                                     const std::string& message) { jq_ALLog(level, file, line, prefix, message); });
    auto palette = JQStyleConfiguration::sharedInstance();
    JQFConfig& config = JQFConfig::sharedInstance();
    config.setRed(JQStylePaletteColor(palette->brand()));
    config.setGray(JQStylePaletteColor(palette->gray1()));
    config.setGray4(JQStylePaletteColor(palette->gray4()));
    config.setBrand_10(JQStylePaletteColor(palette->brand()));
    config.setSeparatorLineColor(JQStylePaletteColor(palette->separatorLine()));
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // Half of the width left after 25 points, rounded, relative to 175: a 375-point screen gives
    // 350 * 0.5 = 175 and a scale of 1.0.
    config.setCardWidthScale(JQPixelRound((width - 20 - 5) * 0.5) / 175);
    config.setRegular_10(fontCode("10_regular"));
    config.setRegular_15(fontCode("15_regular"));
    config.setRegular_16(fontCode("16_regular"));
    return true;
}
