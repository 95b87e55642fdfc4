/*
 * Finds a named ELF section of an image that is already loaded and answers where it lies in this
 * process's memory. The loader's program headers supply the image's file and load bias; the
 * section headers are then read from the file on disk, as they need not be mapped at run time. The
 * file is mapped only during the search, and the result points into the loaded image, so it
 * outlives that mapping. Problems with the file or its layout give an empty section, not an
 * exception.
 */
#include "Runtime/Sections.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace objc {
namespace {

// The loaded image that holds `address`: its file and its load bias.
struct LoadedImage {
    std::string path;
    // The difference between the addresses written in the file and those in memory; it is zero for
    // an executable linked to a fixed address.
    ElfW(Addr) bias = 0;
    bool found = false;
};

struct FindContext {
    ElfW(Addr) address;
    LoadedImage result;
};

// Callback for dl_iterate_phdr, where a nonzero result ends the walk. An image matches when one of
// its loadable segments covers the address, end excluded: with bias 0x10000, p_vaddr 0x2000 and
// p_memsz 0x500 that is 0x12000 up to 0x124ff.
int findImage(struct dl_phdr_info* info, size_t, void* data) {
    auto* ctx = static_cast<FindContext*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        ElfW(Addr) start = info->dlpi_addr + ph.p_vaddr;
        if (ctx->address >= start && ctx->address < start + ph.p_memsz) {
            ctx->result.bias = info->dlpi_addr;
            // The main executable reports an empty name.
            ctx->result.path = (info->dlpi_name && info->dlpi_name[0]) ? info->dlpi_name : "/proc/self/exe";
            ctx->result.found = true;
            return 1;
        }
    }
    return 0;
}

// A read-only mapping of a whole file, unmapped on scope exit.
class MappedFile {
public:
    // Any failure leaves data_ null, which callers must test. Empty files are left out because
    // mmap refuses a length of zero.
    explicit MappedFile(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            // The mapping stays valid after the descriptor is closed below.
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(p);
                size_ = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    // A copy would unmap the same range a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

ImageSection findSection(const LoadedImage& image, const std::string& name) {
    MappedFile file(image.path);
    const unsigned char* base = file.data();
    if (!base || file.size() < sizeof(ElfW(Ehdr))) return {};
    ElfW(Ehdr) eh;
    std::memcpy(&eh, base, sizeof eh);
    // The entry size must equal this build's Shdr, because the table is indexed with that
    // structure's size; this also turns away files of the other word size.
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_shentsize != sizeof(ElfW(Shdr))) return {};
    // An offset of zero means there is no section table. Otherwise the whole table must fit: at
    // offset 10000, 30 entries of 64 bytes need a file of at least 11920 bytes.
    if (eh.e_shoff == 0 || eh.e_shoff + size_t(eh.e_shnum) * sizeof(ElfW(Shdr)) > file.size()) return {};
    if (eh.e_shstrndx >= eh.e_shnum) return {};
    auto shdr = [&](size_t i) {
        ElfW(Shdr) sh;
        // Copied out instead of cast, since the table's offset need not be aligned for the
        // structure.
        std::memcpy(&sh, base + eh.e_shoff + i * sizeof(ElfW(Shdr)), sizeof sh);
        return sh;
    };
    const ElfW(Shdr) strtab = shdr(eh.e_shstrndx);
    if (strtab.sh_offset + strtab.sh_size > file.size()) return {};
    const char* names = reinterpret_cast<const char*>(base + strtab.sh_offset);
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const ElfW(Shdr) sh = shdr(i);
        if (sh.sh_name >= strtab.sh_size) continue;
        const char* secName = names + sh.sh_name;
        // A result equal to the bytes left means the name has no terminator inside the table. With
        // 100 bytes in the table and a name at 95, a length of 5 is skipped, so the comparison
        // below stays within the table.
        if (::strnlen(secName, strtab.sh_size - sh.sh_name) == strtab.sh_size - sh.sh_name) continue;
        if (name != secName) continue;
        // Only sections that occupy memory at run time can be read there.
        if (!(sh.sh_flags & SHF_ALLOC) || sh.sh_addr == 0) return {};
        // For example, bias 0x10000 and sh_addr 0x4010 give 0x14010.
        return {reinterpret_cast<const void*>(image.bias + sh.sh_addr), static_cast<size_t>(sh.sh_size)};
    }
    return {};
}

}  // namespace

ImageSection sectionInImageContaining(const void* addressInImage, const std::string& sectionName) {
    FindContext ctx{reinterpret_cast<ElfW(Addr)>(addressInImage), {}};
    dl_iterate_phdr(findImage, &ctx);
    if (!ctx.result.found) return {};
    return findSection(ctx.result, sectionName);
}

ImageSection sectionInMainExecutable(const std::string& sectionName) {
    LoadedImage image;
    image.path = "/proc/self/exe";
    // The first object dl_iterate_phdr reports is the executable.
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
            // Only the bias is taken here; the path was set above, and returning 1 stops before
            // the next image overwrites it.
            static_cast<LoadedImage*>(data)->bias = info->dlpi_addr;
            return 1;
        },
        &image);
    image.found = true;
    return findSection(image, sectionName);
}

}  // namespace objc
