// The app's persistent key-value store: QVStorage for global entries,
// QVUserStorage for the logged-in member's entries. Both only rewrite keys
// and forward to the shared KVCache:
//
//   QVStorage      key  ->  "qv__<key>"
//   QVUserStorage  key  ->  "qv__<prefix>__<key>", prefix = QVStorageConfig's
//                                                  prefixKey ("(null)" when unset)
//
// A nil key is the empty key. The per-user prefix is read at each call. The
// whole-cache operations (trimToDate, removeExpiredObjects, removeAllObjects
// and their asynchronous forms) act on every entry, global and every
// member's, whichever facade they are called on.
//
// The store's main header: it also brings QVUserStorage and QVStorageConfig.
#pragma once

#include <string>

#include "QVStorage/QVKeyValueFacade.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVStorage/QVUserStorage.h"
#include "Runtime/Runtime.h"

struct QVGlobalStorageKey {
    // "qv__" and the key ("" for nil).
    static std::string key(const QVStorageKey& key);
};

// Global entries. Also a runtime class, so that the network layer can empty
// the store at logout by name (class method "removeAllObjects").
class QVStorage : public NSObject, public QVKeyValueFacade<QVGlobalStorageKey> {
    OBJC_CLASS(QVStorage, NSObject)
};
