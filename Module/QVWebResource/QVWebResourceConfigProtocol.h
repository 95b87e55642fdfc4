// The description of one offline resource file: its key in the manifest and
// the version map, its file name (in the bundle, in the package and in the
// install folder), the version that ships in the bundle, and what to do
// after a new copy has been installed.
//
// A config "class" is used through its class methods only, so here it is one
// shared, immutable descriptor object per file (QVWebResourceConfigClass).
#pragma once

#include <memory>
#include <string>

class QVWebResourceConfigProtocol {
public:
    virtual ~QVWebResourceConfigProtocol() = default;
    virtual std::string resourceKey() const = 0;
    virtual std::string resourceFileName() const = 0;
    virtual long resourceVersion() const = 0;
    // Optional: whether the class answers resourceUpdated.
    virtual bool respondsToResourceUpdated() const { return false; }
    virtual void resourceUpdated() const {}
};

using QVWebResourceConfigClass = std::shared_ptr<const QVWebResourceConfigProtocol>;
