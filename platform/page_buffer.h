#pragma once
// Memory taken from the system in whole pages and given back to it when released, for the
// large, short-lived tables of a directory search: what a listing of many thousands of names
// needed does not stay with the program afterwards, whatever the allocator keeps.

#include <cstddef>

namespace platform {

struct PageBuffer {
    std::byte* data = nullptr;
    std::size_t capacity = 0; // bytes, whole pages; pages never written take no memory

    PageBuffer() = default;
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer();
};

// Makes room for at least bytes, keeping the content (the pages move without being copied).
// Throws std::bad_alloc, as any allocation does, when the system has no memory for it.
void reserve(PageBuffer& buffer, std::size_t bytes);

} // namespace platform
