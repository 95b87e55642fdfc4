#pragma once

#include <string>

#include "QVStorage/QVKeyValueFacade.h"
#include "QVStorage/QVStorageConfig.h"
#include "Runtime/Runtime.h"

struct QVUserStorageKey {
    // "qv__", the current prefix ("(null)" when unset), "__" and the key.
    static std::string key(const QVStorageKey& key);
};

// The logged-in member's entries.
class QVUserStorage : public NSObject, public QVKeyValueFacade<QVUserStorageKey> {
    OBJC_CLASS(QVUserStorage, NSObject)
};
