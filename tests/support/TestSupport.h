// Shared helpers of the test programs: temporary folders, a fresh app
// container and bundle, captured console lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtest {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kv-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

inline void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// A port on 127.0.0.1 that nothing listens on (TCP, or UDP with SOCK_DGRAM).
inline int closedLoopbackPort(int type = SOCK_STREAM) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder, made when missing, where a test writes pictures for a person
// to look at: the one named by KV_TEST_PICTURES, else
// <build folder>/test-pictures/<name>. Never the source tree.
inline std::filesystem::path pictureDir(const std::string& name) {
    std::filesystem::path dir;
    if (const char* chosen = std::getenv("KV_TEST_PICTURES"); chosen && *chosen) {
        dir = chosen;
    } else {
#ifdef KV_TEST_BUILD_DIR
        dir = std::filesystem::path(KV_TEST_BUILD_DIR) / "test-pictures" / name;
#else
        dir = std::filesystem::temp_directory_path() / "kv-test-pictures" / name;
#endif
    }
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace kvtest
