// Small documents in one folder under the app's Documents directory:
// dictionaries merged key by key, arrays appended to, plain text read back.
//
// Files are JSON (the port's property lists): a dictionary file holds an
// object at its root, an array file an array; text files are UTF-8. Every
// write replaces the file atomically.
//
// Names are plain names inside the folder: a file name that is empty, "." or
// "..", or holds a "/", is refused like a nil one, so no caller can reach
// outside the folder. A document name that is not such a plain name gives the
// default folder "QVDefaultDocument". An instance is used from one thread at
// a time.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QVFileMnager {
public:
    static constexpr const char* kDefaultDocumentName = "QVDefaultDocument";

    // Stores the name and creates the folder; the outcome goes to the
    // console log only.
    explicit QVFileMnager(std::optional<std::string> documentName);

    const std::optional<std::string>& documentName() const { return documentName_; }

    // "<Documents>/<documentName>".
    std::string getDocumentsPath() const;
    void createDirectory() const;
    std::optional<std::string> filePathWithName(const std::optional<std::string>& name) const;
    bool isExistdocumentFile(const std::optional<std::string>& name) const;

    std::optional<std::string> readFileStringContentWithFileName(const std::optional<std::string>& name) const;
    // An array / an object, or nil when the file is missing or holds something else.
    std::optional<nlohmann::json> readFileArrayContentWithFileName(const std::optional<std::string>& name) const;
    std::optional<nlohmann::json> readFileDictContentWithFileName(const std::optional<std::string>& name) const;

    // Merges the object into the file's object (new values win); a missing
    // file is written with it. False for a bad name, a value that is not an
    // object, a file that does not hold an object (left alone) or a failed write.
    bool saveDictInfoWithFileName(const std::optional<std::string>& name, const nlohmann::json& dict) const;
    // Removes one key. True when the file is missing (nothing to remove).
    bool deleteDictInfoWithKey(const std::optional<std::string>& key, const std::optional<std::string>& name) const;
    // Appends the array's elements to the file's array; as the merge otherwise.
    bool saveArrayWithFileName(const std::optional<std::string>& name, const nlohmann::json& list) const;
    // True when the file is gone afterwards (also when it never existed).
    bool deleteFile(const std::optional<std::string>& name) const;
    // Removes the folder with its files; false when there is no folder.
    bool deleteDocument() const;

private:
    std::optional<nlohmann::json> readJSON(const std::optional<std::string>& name) const;
    bool writeJSON(const std::string& path, const nlohmann::json& value) const;

    std::optional<std::string> documentName_;
};
