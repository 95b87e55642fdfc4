/*
 * Holds the process-wide misuse handler; the release store pairs with reportMisuse's acquire load.
 */
#include "Runtime/KVMisuse.h"

namespace objc {
namespace detail {
std::atomic<MisuseHandler> gMisuseHandler{nullptr};
}

void setMisuseHandler(MisuseHandler handler) { detail::gMisuseHandler.store(handler, std::memory_order_release); }

}  // namespace objc
