/// \file def_file.h
/// DEF files: "key: value" text lines read whole into memory, edited there, written back when changed.
#pragma once

#include "brix/export.h"
namespace brix {

/// An open DEF file, held in memory.
struct DEF_FILE {
    char fileName[1024];  ///< the path given to OpenDefFile
    char* text;           ///< the file's bytes, always followed by a terminating zero
    char* end;            ///< text + size, where the terminating zero is
    int size;             ///< bytes of text
    int capacity;         ///< bytes allocated for text
    int free;             ///< capacity - size
    int flags;            ///< DEF_MODIFIED
};
constexpr int DEF_MODIFIED = 1;  ///< bit of flags: changed since opened
/// Bytes: a longer file is no settings file (the largest settings file is a few kilobytes).
constexpr int DEF_FILE_MAX_BYTES = 16 * 1024 * 1024;

/// Reads the file whole (a missing file is an empty text). Fatal "OpenDefFile: Unable to allocate
/// DEF_FILE memory", "OpenDefFile: Unable to allocate FILE memory", "OpenDefFile: SizeRead!=FileSize",
/// and "OpenDefFile: <path> is too large for a settings file (...)" beyond DEF_FILE_MAX_BYTES.
BRIX_API DEF_FILE* OpenDefFile(const char* path);
/// Writes the text back if modified (fatal "CloseDefFile: SizeWrite!=FileSize"), then frees the record.
BRIX_API void CloseDefFile(DEF_FILE* def);
/// The position of the key's value in the text, or null when absent.
BRIX_API char* DefFindKey(DEF_FILE* def, const char* key);
/// Copies the value (up to the line end) or the default into destination (capacity bytes with the terminator).
BRIX_API void DefReadString(DEF_FILE* def, const char* key, char* destination, const char* defaultValue,
                            int capacity = 260);
/// out := atol(value) when the value is not empty, else defaultValue.
BRIX_API void DefReadInt(DEF_FILE* def, const char* key, int* out, int defaultValue);
/// Sets the value, appending "key: value\r\n" when absent; marks the record modified.
///@{
BRIX_API void DefWriteStringTest(DEF_FILE* def, const char* key, const char* value);
BRIX_API void DefWriteInt(DEF_FILE* def, const char* key, int value);
///@}
/// Grows the text's capacity by 2048 bytes.
BRIX_API void DefExpandBuffer(DEF_FILE* def);

}  // namespace brix
