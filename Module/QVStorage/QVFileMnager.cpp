/*
 * Keeps JSON and text files in one folder under the user's Documents directory. Calls that take a
 * file name first turn it into a path through filePathWithName, which refuses names that are not
 * plain. The save and key-delete calls then read the whole file, change it in memory and write it
 * back through writeJSON, so a file that exists but does not parse, or has the wrong root type,
 * ends the call before any write. No content is kept between calls; the folder name is the only
 * state in memory.
 */
#include "QVStorage/QVFileMnager.h"

#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"

namespace {

// A NUL is refused as well, because a std::string can hold one while a C-string path would end
// there: "a\0b" would turn into "a".
bool isPlainName(const std::optional<std::string>& name) {
    return name && !name->empty() && *name != "." && *name != ".." && name->find('/') == std::string::npos &&
           name->find('\0') == std::string::npos;
}

std::string documentsDirectory() {
    return NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)[0];
}

// An indent of -1 gives compact, one-line JSON. With the replace handler, bytes that are not valid
// UTF-8 become U+FFFD; the default handler would throw out of the save and read calls that use
// this.
std::string describe(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

QVFileMnager::QVFileMnager(std::optional<std::string> documentName) : documentName_(std::move(documentName)) {
    // documentName_ is set before the body runs, so getDocumentsPath can already use it here.
    const bool created = NSFileManager::defaultManager()->createDirectoryAtPath(getDocumentsPath(),
                                                                                /*withIntermediateDirectories=*/true);
    NSLog("%s", created ? "success" : "fail");
}

std::string QVFileMnager::getDocumentsPath() const {
    const std::string documents = documentsDirectory();
    NSLog("path:%s", documents.c_str());
    return NSStringByAppendingPathComponent(documents,
                                            isPlainName(documentName_) ? *documentName_ : kDefaultDocumentName);
}

void QVFileMnager::createDirectory() const {
    const std::string path = getDocumentsPath();
    auto files = NSFileManager::defaultManager();
    if (!files->fileExistsAtPath(path)) files->createDirectoryAtPath(path, true);
}

std::optional<std::string> QVFileMnager::filePathWithName(const std::optional<std::string>& name) const {
    if (!isPlainName(name)) return std::nullopt;
    return NSStringByAppendingPathComponent(getDocumentsPath(), *name);
}

bool QVFileMnager::isExistdocumentFile(const std::optional<std::string>& name) const {
    auto path = filePathWithName(name);
    return path && NSFileManager::defaultManager()->fileExistsAtPath(*path);
}

std::optional<std::string> QVFileMnager::readFileStringContentWithFileName(
    const std::optional<std::string>& name) const {
    auto path = filePathWithName(name);
    if (!path) return std::nullopt;
    auto bytes = NSFileManager::defaultManager()->contentsAtPath(*path);
    std::optional<std::string> text;
    if (bytes) {
        std::string s(bytes->begin(), bytes->end());
        // Bytes that are not valid UTF-8 give nullopt, the same answer as a file that cannot be
        // read.
        if (NSStringIsValidUTF8(s)) text = std::move(s);
    }
    NSLog("read success: %s", text ? text->c_str() : "(null)");
    return text;
}

std::optional<nlohmann::json> QVFileMnager::readJSON(const std::optional<std::string>& name) const {
    auto path = filePathWithName(name);
    if (!path) return std::nullopt;
    auto bytes = NSFileManager::defaultManager()->contentsAtPath(*path);
    if (!bytes) return std::nullopt;
    // With exceptions off, a failed parse, an empty file included, yields a discarded value, which
    // the next check turns into nullopt.
    nlohmann::json value = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> QVFileMnager::readFileArrayContentWithFileName(
    const std::optional<std::string>& name) const {
    auto value = readJSON(name);
    if (value && !value->is_array()) value.reset();
    NSLog("read success: %s", value ? describe(*value).c_str() : "(null)");
    return value;
}

std::optional<nlohmann::json> QVFileMnager::readFileDictContentWithFileName(
    const std::optional<std::string>& name) const {
    auto value = readJSON(name);
    if (value && !value->is_object()) value.reset();
    NSLog("read success: %s", value ? describe(*value).c_str() : "(null)");
    return value;
}

bool QVFileMnager::writeJSON(const std::string& path, const nlohmann::json& value) const {
    // The folder may have gone since construction, for instance through deleteDocument, so it is
    // made again before the write.
    createDirectory();
    return writeToFileAtomically(path, describe(value));
}

bool QVFileMnager::saveDictInfoWithFileName(const std::optional<std::string>& name, const nlohmann::json& dict) const {
    auto path = filePathWithName(name);
    if (!path || !dict.is_object()) return false;
    // A missing file has to be told apart from an unusable one here:
    // readFileDictContentWithFileName returns nullopt for both, and only the missing one may be
    // written afresh.
    if (!NSFileManager::defaultManager()->fileExistsAtPath(*path)) return writeJSON(*path, dict);
    auto stored = readFileDictContentWithFileName(name);
    if (!stored) return false;
    // Top-level values are replaced whole, without merging nested objects: stored
    // {"a":{"x":1},"b":2} with {"a":{"y":3}} gives {"a":{"y":3},"b":2}.
    stored->update(dict);
    return writeJSON(*path, *stored);
}

bool QVFileMnager::deleteDictInfoWithKey(const std::optional<std::string>& key,
                                         const std::optional<std::string>& name) const {
    auto path = filePathWithName(name);
    if (!path || !key || key->empty()) return false;
    if (!NSFileManager::defaultManager()->fileExistsAtPath(*path)) return true;
    auto stored = readFileDictContentWithFileName(name);
    if (!stored) return false;
    // Erasing a key that is not there changes nothing, yet the file is still rewritten, so the
    // result tells whether the write worked, not whether the key existed.
    stored->erase(*key);
    return writeJSON(*path, *stored);
}

bool QVFileMnager::saveArrayWithFileName(const std::optional<std::string>& name, const nlohmann::json& list) const {
    auto path = filePathWithName(name);
    if (!path || !list.is_array()) return false;
    if (!NSFileManager::defaultManager()->fileExistsAtPath(*path)) return writeJSON(*path, list);
    auto stored = readFileArrayContentWithFileName(name);
    if (!stored) return false;
    // Duplicates stay: [1,2] and [2,3] give [1,2,2,3]. An empty list adds nothing but still
    // rewrites the file.
    stored->insert(stored->end(), list.begin(), list.end());
    return writeJSON(*path, *stored);
}

bool QVFileMnager::deleteFile(const std::optional<std::string>& name) const {
    auto path = filePathWithName(name);
    if (!path) return false;
    auto files = NSFileManager::defaultManager();
    if (!files->fileExistsAtPath(*path)) return true;
    return files->removeItemAtPath(*path);
}

bool QVFileMnager::deleteDocument() const {
    const std::string path = getDocumentsPath();
    auto files = NSFileManager::defaultManager();
    if (!files->fileExistsAtPath(path)) return false;
    return files->removeItemAtPath(path);
}
