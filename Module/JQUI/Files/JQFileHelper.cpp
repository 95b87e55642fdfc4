/*
 * Digests files with OpenSSL's MD5 and copies one file over another through NSFileManager. The
 * comparison builds on the digest function, and a digest that cannot be made counts as unequal.
 * The copy runs its path checks first, then reads the source, and touches the destination only in
 * the final write. No state is kept between calls.
 */
#include "JQUI/Files/JQFileHelper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Foundation/NSFileManager.h"
#include "JQLog/JQLog.h"

namespace {

// The fallback text gives the log's %s a string even when the write fails without setting an
// error.
std::string describe(const NSErrorPtr& error) { return error ? error->localizedDescription() : std::string("(null)"); }

}  // namespace

std::optional<std::string> JQFileHelper::md5ForFilepath(const std::string& path) {
    // The deleter closes the file on each return path and is not run when fopen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    // Memory use stays the same for a file of any size: 600 bytes arrive as 256, 256 and 88, then
    // a read of 0 ends the loop. An empty file gives the digest of no bytes.
    unsigned char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) EVP_DigestUpdate(md.get(), chunk, n);
    if (std::ferror(file.get())) return std::nullopt;  // a folder opens but does not read
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(md.get(), digest, &length);
    std::string hex;
    // Two hex digits and the terminating null. The leading zero matters: byte 10 must add "0a", so
    // that 16 bytes make 32 characters.
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

bool JQFileHelper::md5IsEqualFor(const std::string& path, const std::string& givenMD5) {
    if (path.empty() || givenMD5.empty()) return false;
    const auto digest = md5ForFilepath(path);
    // The sizes must match before std::equal runs, since it reads as many characters from givenMD5
    // as the digest has.
    if (!digest || digest->size() != givenMD5.size()) return false;
    return std::equal(digest->begin(), digest->end(), givenMD5.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

bool JQFileHelper::copyFileInBundle(const std::string& source, const std::string& destination) {
    if (source.empty() || destination.empty()) {
        JQLogInfo("filePath is illegal %s,%s", source.c_str(), destination.c_str());
        return false;
    }
    namespace fs = std::filesystem;
    // With an error code these filesystem calls report failure through their results instead of
    // throwing, so a missing source simply comes out as not regular.
    std::error_code ec;
    // The source must be a readable regular file (through links; a link
    // cycle or a folder is refused) and not the destination itself, which
    // the replacement would otherwise destroy.
    const bool regular = fs::is_regular_file(fs::status(source, ec));
    // equivalent compares the files behind the paths, so another spelling of the path or a hard
    // link also counts as the source itself. It is asked only once the destination exists.
    if (!regular || (fs::exists(destination, ec) && fs::equivalent(source, destination, ec))) {
        JQLogInfo("copy bundle to sandbox fial:%s,%s", source.c_str(),
                  regular ? "the source is the destination" : "the source is not a readable file");
        return false;
    }
    if (fs::is_directory(fs::symlink_status(destination, ec))) {
        JQLogInfo("remote old config file fial: %s, %s", destination.c_str(), "the destination is a folder");
        return false;
    }
    auto manager = NSFileManager::defaultManager();
    const auto bytes = manager->contentsAtPath(source);
    if (!bytes) {
        JQLogInfo("copy bundle to sandbox fial:%s,%s", source.c_str(), "the source cannot be read");
        return false;
    }
    NSErrorPtr error;
    if (!writeToFileAtomically(destination, *bytes, &error)) {
        JQLogInfo("copy bundle to sandbox fial:%s,%s", describe(error).c_str(), destination.c_str());
        return false;
    }
    return true;
}
