// module_file.h -- a module file held in memory with bounds-checked readers for the loaders.
//
// Files in the wild are often shorter than their headers promise. Every read past the end gives
// zero bytes, so a truncated module loads with silence where its data are missing, and no reader
// ever touches memory outside the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brix {

struct ModuleFile {
    uint8_t* bytes;  // the whole file, owned
    size_t size;     // bytes in the file
    size_t pos;      // read position; may lie past the end
};

// Reads a whole file. False with LoadStatus 1 (cannot open or read) or 2 (out of memory).
bool ModuleFileOpen(ModuleFile* file, const char* name);
// Copies size bytes. False with LoadStatus 2 when out of memory.
bool ModuleFileFromMemory(ModuleFile* file, const uint8_t* bytes, size_t size);
void ModuleFileClose(ModuleFile* file);

void ModuleFileSeek(ModuleFile* file, size_t pos);
// Copies count bytes into dst; bytes past the end of the file read as 0. Advances pos by count.
void ModuleFileRead(ModuleFile* file, void* dst, size_t count);
void ModuleFileSkip(ModuleFile* file, size_t count);
uint8_t ModuleFileU8(ModuleFile* file);
uint16_t ModuleFileU16BE(ModuleFile* file);
uint16_t ModuleFileU16LE(ModuleFile* file);
uint32_t ModuleFileU32LE(ModuleFile* file);
// The byte at an absolute offset (0 past the end); does not move pos.
uint8_t ModuleFileByteAt(const ModuleFile* file, size_t offset);
// Bytes left from pos to the end (0 when pos is past it).
size_t ModuleFileRemaining(const ModuleFile* file);

}  // namespace brix
