// The little object runtime the system relies on: classes found by name,
// protocol conformance, per-class tables of dynamic methods that replaceable
// and forwardable methods dispatch through, associated values and observation
// of declared properties.
//
// Ordinary calls stay ordinary C++ calls. Only what must be looked up, replaced
// or forwarded at run time goes through a class's method table.
//
// This header brings in the whole runtime; each part has a header of its own.
#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "Runtime/Class.h"
#include "Runtime/ClassRegistrar.h"
#include "Runtime/IMP.h"
#include "Runtime/MessageSend.h"
#include "Runtime/NSException.h"
#include "Runtime/NSObject.h"
#include "Runtime/ObjCTypes.h"
