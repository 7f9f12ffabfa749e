// pcx.cpp -- writes 8-bit run-length coded PCX pictures (the toolkit's resource format).
#include "toolkit/bitmap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace brix {

namespace {
constexpr int PCX_HEADER_BYTES = 128;
}  // namespace

int SavePcx8(const char* file, int width, int height, const uint8_t* indexes, const uint8_t palette[256][3])
{
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 0;
    std::FILE* f = std::fopen(file, "wb");
    if (!f)
        return 0;
    const int bytesPerLine = (width + 1) & ~1;  // lines hold an even number of bytes
    uint8_t header[PCX_HEADER_BYTES] = {};
    header[0] = 0x0A;  // ZSoft
    header[1] = 5;     // version with a 256-colour palette
    header[2] = 1;     // run-length coding
    header[3] = 8;     // bits per pixel and plane
    header[8] = uint8_t((width - 1) & 0xFF);
    header[9] = uint8_t((width - 1) >> 8);
    header[10] = uint8_t((height - 1) & 0xFF);
    header[11] = uint8_t((height - 1) >> 8);
    header[12] = header[14] = 72;  // dots per inch
    header[65] = 1;                // planes
    header[66] = uint8_t(bytesPerLine & 0xFF);
    header[67] = uint8_t(bytesPerLine >> 8);
    header[68] = 1;  // colour palette
    std::vector<uint8_t> out(header, header + PCX_HEADER_BYTES);
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine), 0);
    for (int y = 0; y < height; ++y) {
        std::memcpy(line.data(), indexes + size_t(y) * size_t(width), size_t(width));
        for (int x = 0; x < bytesPerLine;) {
            int run = 1;
            while (x + run < bytesPerLine && run < 63 && line[size_t(x + run)] == line[size_t(x)])
                ++run;
            const uint8_t b = line[size_t(x)];
            if (run > 1 || (b & 0xC0) == 0xC0)
                out.push_back(uint8_t(0xC0 | run));
            out.push_back(b);
            x += run;
        }
    }
    out.push_back(0x0C);
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), palette[i], palette[i] + 3);
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return (std::fclose(f) == 0 && written) ? 1 : 0;
}

}  // namespace brix
