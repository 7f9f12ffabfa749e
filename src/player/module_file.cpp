// module_file.cpp -- reads a module file into memory and serves bounds-checked reads from it.
#include "player/module_file.h"

#include "player/player_state.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace brix {

// The cursor and size are cleared before anything can fail, so a false return leaves an empty file
// that can be closed or read as zeros. An earlier buffer is not freed here: close a file that
// still holds one before reopening it.
bool ModuleFileOpen(ModuleFile* file, const char* name)
{
    *file = ModuleFile{nullptr, 0, 0};
    std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) {
        LoadStatus = LOAD_CANNOT_OPEN;
        return false;
    }
    // Read to the end in growing chunks: the size a stream reports is not trusted (a directory
    // opens but cannot be read).
    size_t capacity = 64 * 1024;
    size_t size = 0;
    uint8_t* bytes = new (std::nothrow) uint8_t[capacity];
    while (bytes) {
        size += std::fread(bytes + size, 1, capacity - size, f);
        // A short read means the end or an error; ferror tells them apart below. A file of exactly
        // 65536 bytes fills the first chunk, so the buffer doubles to 131072 and a second read of
        // 0 bytes ends the loop.
        if (size < capacity)
            break;
        uint8_t* grown = new (std::nothrow) uint8_t[capacity * 2];
        if (grown)
            std::memcpy(grown, bytes, size);
        // The old buffer goes even when growing failed; bytes is then null, which ends the loop
        // and reports no memory.
        delete[] bytes;
        bytes = grown;
        capacity *= 2;
    }
    // The error flag must be taken before fclose, which ends the stream's life.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (!bytes) {
        LoadStatus = LOAD_NO_MEMORY;
        return false;
    }
    if (failed) {
        delete[] bytes;
        LoadStatus = LOAD_CANNOT_OPEN;
        return false;
    }
    file->bytes = bytes;
    file->size = size;
    return true;
}

bool ModuleFileFromMemory(ModuleFile* file, const uint8_t* bytes, size_t size)
{
    *file = ModuleFile{nullptr, 0, 0};
    uint8_t* copy = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (!copy) {
        LoadStatus = LOAD_NO_MEMORY;
        return false;
    }
    // With size 0 the source may be null, which memcpy does not allow even for no bytes.
    if (size)
        std::memcpy(copy, bytes, size);
    file->bytes = copy;
    file->size = size;
    return true;
}

void ModuleFileClose(ModuleFile* file)
{
    delete[] file->bytes;
    *file = ModuleFile{nullptr, 0, 0};
}

void ModuleFileSeek(ModuleFile* file, size_t pos)
{
    file->pos = pos;
}

void ModuleFileRead(ModuleFile* file, void* dst, size_t count)
{
    size_t available = ModuleFileRemaining(file);
    size_t copied = count < available ? count : available;
    if (copied)
        std::memcpy(dst, file->bytes + file->pos, copied);
    if (copied < count)
        std::memset(static_cast<uint8_t*>(dst) + copied, 0, count - copied);
    // The sum stops at SIZE_MAX; wrapping would bring pos back to a small offset and later reads
    // would return real data instead of zeros.
    file->pos = count > SIZE_MAX - file->pos ? SIZE_MAX : file->pos + count;
}

void ModuleFileSkip(ModuleFile* file, size_t count)
{
    file->pos = count > SIZE_MAX - file->pos ? SIZE_MAX : file->pos + count;
}

uint8_t ModuleFileByteAt(const ModuleFile* file, size_t offset)
{
    return offset < file->size ? file->bytes[offset] : 0;
}

uint8_t ModuleFileU8(ModuleFile* file)
{
    uint8_t b = ModuleFileByteAt(file, file->pos);
    ModuleFileSkip(file, 1);
    return b;
}

uint16_t ModuleFileU16BE(ModuleFile* file)
{
    // The high byte is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    uint16_t hi = ModuleFileU8(file);
    return static_cast<uint16_t>(hi << 8 | ModuleFileU8(file));
}

uint16_t ModuleFileU16LE(ModuleFile* file)
{
    uint16_t lo = ModuleFileU8(file);
    return static_cast<uint16_t>(lo | ModuleFileU8(file) << 8);
}

uint32_t ModuleFileU32LE(ModuleFile* file)
{
    uint32_t lo = ModuleFileU16LE(file);
    // The upper half is widened before the shift, since a uint16_t would promote to int and could
    // shift into its sign bit. Bytes 78 56 34 12 give 0x12345678.
    return lo | static_cast<uint32_t>(ModuleFileU16LE(file)) << 16;
}

size_t ModuleFileRemaining(const ModuleFile* file)
{
    return file->pos < file->size ? file->size - file->pos : 0;
}

}  // namespace brix
