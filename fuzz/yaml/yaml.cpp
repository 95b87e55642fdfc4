// The YAML reader on any text: a document that reads must come out as JSON
// that can be written back (the launch configuration's settings are logged
// and handed on as JSON).
#include <cstddef>
#include <cstdint>
#include <string>

#include "JQPlatform/JQLaunchConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto doc = JQLaunchConfiguration::parseYAML(text, &error);
    if (!doc) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    (void)doc->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
