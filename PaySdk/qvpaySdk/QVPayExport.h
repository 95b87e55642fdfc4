// What the payment framework exports from its shared library. Everything
// else in it is hidden: the host app sees the public headers only.
#pragma once

#define QVPAY_EXPORT __attribute__((visibility("default")))
