#pragma once
// Memory for the large, short-lived tables of a directory search, taken from the system in
// whole pages and given back to it when released: what a listing of many thousands of names
// needed does not stay with the program afterwards, whatever the allocator keeps. Small
// buffers, as the lookup of one name in a small folder makes them, come from the heap: a
// mapping of their own would cost more than their use.

#include <cstddef>

namespace platform {

struct PageBuffer {
    std::byte* data = nullptr;
    std::size_t capacity = 0; // bytes; pages of a mapping never written take no memory
    bool mapped = false;      // pages of its own rather than heap memory

    PageBuffer() = default;
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer();
};

// Makes room for at least bytes, keeping the content; bytes never written read as zero. A
// mapping grows without its pages being copied. Throws std::bad_alloc, as any allocation
// does, when the system has no memory for it.
void reserve(PageBuffer& buffer, std::size_t bytes);

} // namespace platform
