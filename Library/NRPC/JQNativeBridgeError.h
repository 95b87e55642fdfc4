// The bridge's own errors, in the domain "com.tarvelle.brisval.nprcerror".
#pragma once

#include <string>

#include "Foundation/NSError.h"

inline const std::string kJQNativeBridgeErrorDomain = "com.tarvelle.brisval.nprcerror";

struct JQNativeBridgeError {
    // 404 "不支持的方法"
    static NSErrorPtr notSupportError();
    // 400 "参数错误"
    static NSErrorPtr paramsError();
};
