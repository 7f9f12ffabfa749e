// pcx_fuzz.cpp -- any bytes as an interface picture: loaded as 8-bit and as 16-bit transparent bitmaps.
#include "toolkit/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace brix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = (std::filesystem::temp_directory_path() / "zephyrine_pcx_fuzz.pcx").string();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    Bitmap b{};
    LoadTexture(file.c_str(), &b, 0, 0, 0, 0, BITMAP_8);
    LoadTexture(file.c_str(), &b, 0, 0, 0, 0, BITMAP_16 | BITMAP_TRANSPARENT);
    FreeTexture(&b);
    std::remove(file.c_str());
    return 0;
}
