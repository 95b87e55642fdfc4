// Keyed archives: an object writes its values under keys into a coder, the
// archiver turns the coder into bytes, and the unarchiver hands the coder
// back for the class to read its values from. Values are JSON values
// (bytes as JSON binary); an object that can encode itself is stored as a
// nested coder under its class name.
//
// The bytes are CBOR: {"$archiver": "NSKeyedArchiver", "$version": 1,
// "$top": {"$class": <name>, <key>: <value>, ...}}. Bytes that are not such
// an archive give no coder, never a half-read object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"

class NSCoder;

// An object that can write itself into a keyed coder.
class NSCoding {
public:
    virtual ~NSCoding() = default;
    // The name the archive records for the object's class.
    virtual std::string codingClassName() const = 0;
    virtual void encodeWithCoder(NSCoder& coder) const = 0;
};

class NSCoder {
public:
    NSCoder() = default;
    explicit NSCoder(std::string className) : className_(std::move(className)) {}

    const std::string& className() const { return className_; }

    void encodeObject(const nlohmann::json& value, const std::string& key);
    void encodeObject(const NSCoding& object, const std::string& key);
    void encodeData(const NSData& data, const std::string& key);
    void encodeInteger(int64_t value, const std::string& key) { encodeObject(value, key); }
    void encodeDouble(double value, const std::string& key) { encodeObject(value, key); }
    void encodeBool(bool value, const std::string& key) { encodeObject(value, key); }

    bool containsValueForKey(const std::string& key) const;
    // Null when the key is absent.
    nlohmann::json decodeObjectForKey(const std::string& key) const;
    // The nested object's coder; nullopt when the key holds no object.
    std::optional<NSCoder> decodeCoderForKey(const std::string& key) const;
    std::optional<NSData> decodeDataForKey(const std::string& key) const;
    // 0 (or false) when absent or of another type.
    int64_t decodeIntegerForKey(const std::string& key) const;
    double decodeDoubleForKey(const std::string& key) const;
    bool decodeBoolForKey(const std::string& key) const;

    // The coder as one JSON object ("$class" and the values).
    nlohmann::json encodedValue() const;
    static std::optional<NSCoder> coderWithEncodedValue(const nlohmann::json& value);

private:
    std::string className_;
    nlohmann::json values_ = nlohmann::json::object();
};

class NSKeyedArchiver {
public:
    static NSData archivedDataWithRootObject(const NSCoding& object);
};

class NSKeyedUnarchiver {
public:
    // The root object's coder; nullopt for bytes that are not an archive.
    static std::optional<NSCoder> unarchiveRootCoderWithData(const NSData& data);
};
