/*
 * Keeps a buffer that is either empty, with null data and zero capacity, or exactly one anonymous
 * mapping of capacity bytes. reserve only grows it, and the moves empty their source, so each
 * mapping is unmapped once.
 */
#include "platform/page_buffer.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::size_t wholePages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 4096 bytes stay one page and 4097 become two, 8192 bytes.
    return (bytes + page - 1) / page * page;
}

void release(PageBuffer& buffer) {
    if (buffer.data != nullptr) ::munmap(buffer.data, buffer.capacity);
    buffer.data = nullptr;
    buffer.capacity = 0;
}

} // namespace

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), capacity(std::exchange(other.capacity, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        release(*this);
        data = std::exchange(other.data, nullptr);
        capacity = std::exchange(other.capacity, 0);
    }
    return *this;
}

PageBuffer::~PageBuffer() {
    release(*this);
}

void reserve(PageBuffer& buffer, std::size_t bytes) {
    if (bytes <= buffer.capacity) return;
    const std::size_t size = wholePages(bytes);
    // mremap needs an existing mapping, so the first request uses mmap.
    void* moved = buffer.data == nullptr
                      ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0)
                      : ::mremap(buffer.data, buffer.capacity, size, MREMAP_MAYMOVE);
    // Thrown before the fields change, so the old mapping stays owned and readable.
    if (moved == MAP_FAILED) throw std::bad_alloc();
    buffer.data = static_cast<std::byte*>(moved);
    buffer.capacity = size;
}

} // namespace platform
