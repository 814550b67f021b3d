/*
 * Grows a byte buffer that starts on the heap and moves to an anonymous mapping once a request
 * reaches smallestMapping. The mapped flag says which of the two holds data, so release and
 * grownMapping choose their system call by it. A mapped buffer returns to the heap only after a
 * release.
 */
#include "platform/file_system/page_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t smallestMapping = 64 * 1024;

std::size_t wholePages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up: with 4096-byte pages, 65537 bytes become 17 pages, 69632 bytes.
    return (bytes + page - 1) / page * page;
}

void release(PageBuffer& buffer) {
    if (buffer.mapped)
        ::munmap(buffer.data, buffer.capacity);
    else
        std::free(buffer.data);
    buffer.data = nullptr;
    buffer.capacity = 0;
    buffer.mapped = false;
}

void* grownMapping(PageBuffer& buffer, std::size_t size) {
    if (buffer.mapped) return ::mremap(buffer.data, buffer.capacity, size, MREMAP_MAYMOVE);
    void* pages =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The heap block is freed only once its content is copied, so a failed mapping leaves the
    // buffer as it was.
    if (pages != MAP_FAILED && buffer.data != nullptr) {
        std::memcpy(pages, buffer.data, buffer.capacity);
        std::free(buffer.data);
    }
    return pages;
}

} // namespace

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), capacity(std::exchange(other.capacity, 0)),
      mapped(std::exchange(other.mapped, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        release(*this);
        data = std::exchange(other.data, nullptr);
        capacity = std::exchange(other.capacity, 0);
        mapped = std::exchange(other.mapped, false);
    }
    return *this;
}

PageBuffer::~PageBuffer() {
    release(*this);
}

void reserve(PageBuffer& buffer, std::size_t bytes) {
    if (bytes <= buffer.capacity) return;
    // A mapped buffer never gets here: its capacity is at least smallestMapping, so realloc only
    // sees heap memory or null.
    if (bytes < smallestMapping) {
        void* grown = std::realloc(buffer.data, bytes);
        if (grown == nullptr) throw std::bad_alloc();
        buffer.data = static_cast<std::byte*>(grown);
        // realloc leaves the added bytes undefined; growing from 100 to 300 clears bytes 100 to
        // 299.
        std::memset(buffer.data + buffer.capacity, 0, bytes - buffer.capacity);
        buffer.capacity = bytes;
        return;
    }
    const std::size_t size = wholePages(bytes);
    void* pages = grownMapping(buffer, size);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    buffer.data = static_cast<std::byte*>(pages);
    buffer.capacity = size;
    buffer.mapped = true;
}

} // namespace platform
