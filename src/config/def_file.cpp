// def_file.cpp -- DEF files read whole, searched and edited as text, written back on close only when changed.
#include "config/def_file.h"

#include "core/framework.h"
#include "platform/facade/kernel_misc.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace brix {

namespace {

// The file's length, 0 when it is missing or not a plain file (a folder reads as no file).
long FileLength(const char* path)
{
    // The error_code overloads report trouble through error instead of throwing, so an unreadable
    // path counts as length 0.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return 0;
    const auto length = std::filesystem::file_size(path, error);
    if (error)
        return 0;
    // Checked before the length is narrowed to long here and to int in OpenDefFile.
    if (length > static_cast<uintmax_t>(DEF_FILE_MAX_BYTES))
        FatalError("OpenDefFile: %s is too large for a settings file (%ju bytes, at most %d)", path,
                   static_cast<uintmax_t>(length), DEF_FILE_MAX_BYTES);
    return static_cast<long>(length);
}

}  // namespace

// Adds 2048 bytes by moving the text to a new allocation, so pointers from DefFindKey are stale
// afterwards. It keeps three rules that the editing code relies on: free is capacity minus size,
// end is text plus size, and a zero byte stands at end.
void DefExpandBuffer(DEF_FILE* def)
{
    auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(def->capacity) + 2048));
    if (!text)
        FatalError("OpenDefFile: Unable to allocate FILE memory");
    def->capacity += 2048;
    def->free = def->capacity - def->size;
    // There is no text yet on the first call, which comes from OpenDefFile with only size and
    // capacity set.
    if (def->text)
        std::memcpy(text, def->text, static_cast<size_t>(def->size));
    text[def->size] = 0;
    std::free(def->text);
    def->text = text;
    def->end = text + def->size;
}

// A missing or empty file gives an empty document that can be edited and saved like any other. The
// buffer starts with 4097 free bytes: a 100-byte file gets capacity 2149, which DefExpandBuffer
// raises to 4197.
DEF_FILE* OpenDefFile(const char* path)
{
    auto* def = static_cast<DEF_FILE*>(std::calloc(1, sizeof(DEF_FILE)));
    if (!def)
        FatalError("OpenDefFile: Unable to allocate DEF_FILE memory");
    // The last byte of fileName is never written and stays zero from calloc, so a name cut to fit
    // is still terminated.
    std::strncpy(def->fileName, path ? path : "", sizeof def->fileName - 1);
    const long length = FileLength(def->fileName);
    std::FILE* file = length > 0 ? std::fopen(def->fileName, "rb") : nullptr;
    def->size = file ? static_cast<int>(length) : 0;
    def->capacity = def->size + 2049;
    DefExpandBuffer(def);
    if (file) {
        if (std::fread(def->text, 1, static_cast<size_t>(def->size), file) != static_cast<size_t>(def->size))
            FatalError("OpenDefFile: SizeRead!=FileSize");
        std::fclose(file);
        def->text[def->size] = 0;
    }
    def->flags = 0;
    return def;
}

// Frees def, which can't be used afterwards. Without DEF_MODIFIED the file on disk is not touched.
void CloseDefFile(DEF_FILE* def)
{
    if (!def)
        return;
    if (def->flags & DEF_MODIFIED) {
        std::FILE* file = std::fopen(def->fileName, "wb");
        if (!file)
            FatalError("CloseDefFile: SizeWrite!=FileSize");
        // Writes size bytes, leaving out the terminating zero.
        const size_t written = std::fwrite(def->text, 1, static_cast<size_t>(def->size), file);
        const BOOL committed = CommitFile(file);
        const int closed = std::fclose(file);
        // Tested only after the file is closed, so that a short write, a failed commit and a
        // failed close are all caught.
        if (written != static_cast<size_t>(def->size) || !committed || closed != 0)
            FatalError("CloseDefFile: SizeWrite!=FileSize");
    }
    std::free(def->text);
    std::free(def);
}

// Returns a pointer into def->text, good until the next edit. The key is matched as plain text and
// the first hit with a separator on its line wins, so the line of PaddLeftKeys1 has to stand
// before that of PaddLeftKeys10.
char* DefFindKey(DEF_FILE* def, const char* key)
{
    if (!def || !key || !*key)
        return nullptr;
    char* p = def->text;
    for (;;) {
        char* found = std::strstr(p, key);
        if (!found)
            return nullptr;
        char* stop = std::strpbrk(found, ":=\r\n");
        if (!stop)
            return nullptr;
        if (*stop == ':' || *stop == '=') {
            // The character after the separator is skipped, whatever it is.
            char* value = stop + 2;
            // A key at the very end of the text with nothing behind its separator counts as not
            // found. An empty value followed by a line end is found, and reads as empty text.
            return value < def->end ? value : nullptr;
        }
        // On past the line end: a key that itself begins with one would otherwise be found there again.
        p = stop + 1;
    }
}

// The default is used only when the key is not found; a key with an empty value gives an empty
// string. Text too long is cut to capacity - 1 characters plus the zero.
void DefReadString(DEF_FILE* def, const char* key, char* destination, const char* defaultValue, int capacity)
{
    if (!destination || capacity <= 0)
        return;
    const char* value = DefFindKey(def, key);
    size_t length;
    if (value) {
        length = std::strcspn(value, "\r\n");
    } else {
        value = defaultValue ? defaultValue : "";
        length = std::strlen(value);
    }
    if (length > static_cast<size_t>(capacity - 1))
        length = static_cast<size_t>(capacity - 1);
    // memmove allows the default and the destination to be the same buffer.
    std::memmove(destination, value, length);
    destination[length] = 0;
}

// Unlike DefReadString, an empty value also gives the default. Text that doesn't start with a
// number gives 0, "500 ms" gives 500 and 3000000000 gives 2147483647.
void DefReadInt(DEF_FILE* def, const char* key, int* out, int defaultValue)
{
    char text[260];
    DefReadString(def, key, text, "", sizeof text);
    if (!text[0]) {
        *out = defaultValue;
        return;
    }
    // atol's rules, saturating at the range of a 32-bit long as the system's atol does.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    *out = static_cast<int>(v);
}

// Replaces the value in place or appends a new line. The document is marked as modified even when
// the new value equals the old one.
void DefWriteStringTest(DEF_FILE* def, const char* key, const char* value)
{
    // Copied first, so a value that points into def->text survives the moves below.
    const std::string newValue = value ? value : "";
    char* at = DefFindKey(def, key);
    if (!at) {
        const std::string line = std::string(key) + ": " + newValue + "\r\n";
        const int length = static_cast<int>(line.size());
        // With >= one byte stays free for the terminating zero, which size does not count.
        while (length >= def->free)
            DefExpandBuffer(def);
        std::memcpy(def->end, line.c_str(), line.size() + 1);
        def->size += length;
        def->end += length;
        def->free -= length;
        def->flags |= DEF_MODIFIED;
        return;
    }
    char* lineEnd = std::strpbrk(at, "\r\n");
    if (lineEnd) {
        // Replacing 500 by 1000 gives growth 1; replacing 1000 by 0 gives -3, which needs no room.
        const int growth = static_cast<int>(newValue.size()) - static_cast<int>(lineEnd - at);
        if (growth > 0) {
            while (growth >= def->free)
                DefExpandBuffer(def);
            // The expansion moved the text, so both pointers must be looked up again.
            at = DefFindKey(def, key);
            if (!at)
                FatalError("DefWriteStringTest: DefExpandBuffer corruption (LIB BUG)");
            lineEnd = std::strpbrk(at, "\r\n");
            if (!lineEnd)
                FatalError("DefWriteStringTest: strpbrk inconsistency (LIB BUG)");
        }
        // Shifts the rest of the text, with its terminating zero, before the value is copied;
        // otherwise a longer value would overwrite its own line end and the next line.
        if (growth != 0)
            std::memmove(lineEnd + growth, lineEnd, static_cast<size_t>(def->end - lineEnd) + 1);
        std::memcpy(at, newValue.data(), newValue.size());
        def->size += growth;
        def->end += growth;
        def->free -= growth;
    } else {
        // The last line, without a line end: it gets one.
        const std::string replaced = newValue + "\r\n";
        // The added line end counts too: 500 replaced by 1000 grows the text by 6 - 3 = 3.
        const int growth = static_cast<int>(replaced.size()) - static_cast<int>(def->end - at);
        while (growth >= def->free) {
            DefExpandBuffer(def);
            at = DefFindKey(def, key);
            if (!at)
                FatalError("DefWriteStringTest: DefExpandBuffer corruption (INTERNAL)");
        }
        // The copied zero ends the text here, cutting off what is left of a longer old value.
        std::memcpy(at, replaced.c_str(), replaced.size() + 1);
        def->size += growth;
        def->end += growth;
        def->free -= growth;
    }
    def->flags |= DEF_MODIFIED;
}

void DefWriteInt(DEF_FILE* def, const char* key, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    DefWriteStringTest(def, key, text);
}

}  // namespace brix
