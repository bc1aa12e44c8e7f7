#pragma once

#include <cstddef>

namespace tamrisk {

// Memory mapped straight from the system in whole pages, for large arrays that live only while a
// scan runs. A range given back with ReleasePages leaves the process at once, where the heap would
// keep it for later allocations of its own.

// The system's page size.
std::size_t PageSize();
// `bytes` rounded up to whole pages.
inline std::size_t RoundUpToPages(std::size_t bytes) {
    const std::size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}
// `bytes` (a multiple of the page size) of zero-filled, page-aligned memory; throws
// std::bad_alloc when the system refuses. Pages cost nothing until they are first written.
void* MapPages(std::size_t bytes);
// Unmaps a range that MapPages returned, whole.
void UnmapPages(void* pages, std::size_t bytes);
// Gives the pages of a mapped range back; the range stays mapped and reads as zeros.
void ReleasePages(void* pages, std::size_t bytes);

// Gives what the heap holds free back to the system (threads that have ended leave their heaps
// behind); nothing where the C library cannot.
void ReturnFreeHeapMemory();

}  // namespace tamrisk
