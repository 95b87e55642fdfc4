// Unpacking an offline-resource package of about 5 MB in 500 files, beside
// unzip(1) unpacking the same file to a temporary folder in the same run:
// time per package and bytes read from the archive per package.
//
// Our figure counts the archive bytes minizip asks for (its file functions
// are counted) and, like unzip's, the process's read() bytes ("rchar" of
// /proc/<pid>/io) over the unpacking; unzip's is read from the finished
// child before it is reaped.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <zip.h>

#include "QVWebResource/QVWebResourceArchive.h"
#include "QVWebResource/QVWebResourceManager.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 500;
constexpr size_t kFileBytes = 12 * 1024;  // 500 x 12 KB of poorly compressible text: a zip of about 5 MB

struct Package {
    fs::path dir;
    std::string zip;
    uint64_t zipBytes = 0;
    ~Package() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

const Package& package() {
    static const Package p = [] {
        Package p;
        std::string tmpl = (fs::temp_directory_path() / "kv-webresource-bench-XXXXXX").string();
        p.dir = ::mkdtemp(tmpl.data());
        p.zip = (p.dir / "package.zip").string();
        zipFile zip = zipOpen64(p.zip.c_str(), APPEND_STATUS_CREATE);
        std::mt19937 random(42);
        std::string content(kFileBytes, ' ');
        for (int i = 0; i < kFiles; ++i) {
            for (auto& c : content) c = static_cast<char>(' ' + random() % 94);
            const std::string name = "pages/" + std::to_string(i / 50) + "/file" + std::to_string(i) + ".json";
            zip_fileinfo info{};
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        p.zipBytes = fs::file_size(p.zip);
        return p;
    }();
    return p;
}

uint64_t readBytesOf(const std::string& pid) {
    std::ifstream io("/proc/" + pid + "/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

void BM_UnpackPackage(benchmark::State& state) {
    const Package& p = package();
    uint64_t archiveBytes = 0, rchar = 0;
    for (auto _ : state) {
        const fs::path out = p.dir / "ours";
        fs::create_directories(out);
        QVWebResourceArchiveStats stats;
        const uint64_t before = readBytesOf("self");
        const auto start = std::chrono::steady_clock::now();
        const bool ok = QVWebResourceArchive::unzipFileAtPath(p.zip, out.string(), nullptr, &stats);
        const auto end = std::chrono::steady_clock::now();
        rchar += readBytesOf("self") - before;
        if (!ok || stats.entries != kFiles) state.SkipWithError("unpacking failed");
        archiveBytes += stats.archiveBytesRead;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["zip_bytes"] = static_cast<double>(p.zipBytes);
    state.counters["archive_bytes_read"] = archiveBytes / n;
    state.counters["rchar"] = rchar / n;
    state.counters["read_per_zip_byte"] = archiveBytes / n / static_cast<double>(p.zipBytes);
}
BENCHMARK(BM_UnpackPackage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnzipTool(benchmark::State& state) {
    const Package& p = package();
    uint64_t rchar = 0;
    for (auto _ : state) {
        const fs::path out = p.dir / "unzip";
        fs::create_directories(out);
        std::string zipArg = p.zip, outArg = out.string();
        char prog[] = "unzip", q[] = "-qq", o[] = "-o", d[] = "-d";
        char* argv[] = {prog, q, o, zipArg.data(), d, outArg.data(), nullptr};
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("unzip(1) is not installed");
            break;
        }
        siginfo_t info{};
        // Wait without reaping, so the finished child's I/O counters can be read.
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        const auto end = std::chrono::steady_clock::now();
        rchar += readBytesOf(std::to_string(pid));
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("unzip(1) failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["zip_bytes"] = static_cast<double>(p.zipBytes);
    state.counters["rchar"] = rchar / n;
    state.counters["read_per_zip_byte"] = rchar / n / static_cast<double>(p.zipBytes);
}
BENCHMARK(BM_UnzipTool)->UseManualTime()->Unit(benchmark::kMillisecond);

// The digest check before unpacking: 256-byte reads of the whole package.
void BM_PackageDigest(benchmark::State& state) {
    const Package& p = package();
    for (auto _ : state) benchmark::DoNotOptimize(QVWebResourceManager::MD5OfFile(p.zip));
    state.counters["zip_bytes"] = static_cast<double>(p.zipBytes);
}
BENCHMARK(BM_PackageDigest)->Unit(benchmark::kMillisecond);

}  // namespace
