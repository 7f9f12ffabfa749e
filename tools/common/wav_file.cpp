// wav_file.cpp -- WAV and RF64 headers and the writer the tools share.
#include "common/wav_file.h"

#include <cerrno>
#include <cstring>

namespace {

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> WavHeader(int rate, int channels, uint64_t dataBytes)
{
    const bool rf64 = dataBytes > WAV_MAX_DATA_BYTES;
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
    std::vector<uint8_t> h;
    if (rf64) {
        // ds64: RIFF size, data size, frame count, no table; the 32-bit fields hold 0xFFFFFFFF.
        PutTag(h, "RF64");
        Put(h, 0xFFFFFFFF, 4);
        PutTag(h, "WAVE");
        PutTag(h, "ds64");
        Put(h, 28, 4);
        Put(h, dataBytes + 72, 8);
        Put(h, dataBytes, 8);
        Put(h, dataBytes / blockAlign, 8);
        Put(h, 0, 4);
    } else {
        PutTag(h, "RIFF");
        Put(h, dataBytes + 36, 4);
        PutTag(h, "WAVE");
    }
    PutTag(h, "fmt ");
    Put(h, 16, 4);
    Put(h, 1, 2);  // PCM
    Put(h, static_cast<uint64_t>(channels), 2);
    Put(h, static_cast<uint64_t>(rate), 4);
    Put(h, static_cast<uint64_t>(rate) * blockAlign, 4);
    Put(h, blockAlign, 2);
    Put(h, 16, 2);
    PutTag(h, "data");
    Put(h, rf64 ? 0xFFFFFFFF : dataBytes, 4);
    return h;
}

bool WavBegin(WavWriter* wav, std::FILE* file, int rate, int channels, uint64_t expectedBytes)
{
    wav->file = file;
    wav->rate = rate;
    wav->channels = channels;
    wav->declaredBytes = expectedBytes;
    wav->dataBytes = 0;
    wav->rf64 = expectedBytes > WAV_MAX_DATA_BYTES;
    const std::vector<uint8_t> header = WavHeader(rate, channels, expectedBytes);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

bool WavWrite(WavWriter* wav, const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return true;
    if (!wav->rf64 && wav->dataBytes + count > WAV_MAX_DATA_BYTES) {
        errno = EFBIG;
        return false;
    }
    if (std::fwrite(bytes, 1, count, wav->file) != count)
        return false;
    wav->dataBytes += count;
    return true;
}

bool WavFinish(WavWriter* wav)
{
    if (wav->dataBytes == wav->declaredBytes)
        return std::fflush(wav->file) == 0;
    // A stream that cannot seek keeps the header it began with.
    if (std::fflush(wav->file) != 0)
        return false;
    if (std::fseek(wav->file, 0, SEEK_SET) != 0)
        return true;
    // The header's size cannot change: a RIFF file stays RIFF (its data is below the limit).
    std::vector<uint8_t> header =
        WavHeader(wav->rate, wav->channels,
                  wav->rf64 && wav->dataBytes <= WAV_MAX_DATA_BYTES ? WAV_MAX_DATA_BYTES + 1 : wav->dataBytes);
    if (wav->rf64) {
        // Sizes of the data actually written in the RF64 layout.
        std::vector<uint8_t> sizes;
        Put(sizes, wav->dataBytes + 72, 8);
        Put(sizes, wav->dataBytes, 8);
        Put(sizes, wav->dataBytes / (static_cast<uint64_t>(wav->channels) * 2), 8);
        std::memcpy(header.data() + 20, sizes.data(), sizes.size());
    }
    const bool ok = std::fwrite(header.data(), 1, header.size(), wav->file) == header.size() &&
                    std::fseek(wav->file, 0, SEEK_END) == 0 && std::fflush(wav->file) == 0;
    wav->declaredBytes = wav->dataBytes;
    return ok;
}
