/*
 * Wraps the system calls for page-aligned memory: a range is mapped, may be emptied while it stays
 * mapped, and is later unmapped by address and size, since nothing here records its length.
 */
#include "platform/PageMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace tamrisk {

std::size_t PageSize() {
    // Asked once, on the first call; 4096 stands in when sysconf fails.
    static const std::size_t size = [] {
        long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
    }();
    return size;
}

void* MapPages(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

void UnmapPages(void* pages, std::size_t bytes) {
    munmap(pages, bytes);
}

void ReleasePages(void* pages, std::size_t bytes) {
    madvise(pages, bytes, MADV_DONTNEED);
}

void ReturnFreeHeapMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tamrisk
