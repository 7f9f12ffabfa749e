// wav_writer.cpp -- a small RIFF/WAVE writer for modplay's offline renders.
#include "wav_writer.h"

namespace {

// Streams PCM to disk through one WavWriter, used in the order open, write as often as needed,
// close. Opening lays down a 44-byte header whose two size fields are still zero, writing adds to
// a running byte count, and closing seeks back to fill in the sizes from that count.
void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, v & 0xFFFF);
    PutU16(p + 2, v >> 16);
}

}  // namespace

bool WavOpen(WavWriter* wav, const char* path, int rate, int channels)
{
    wav->dataBytes = 0;
    wav->file = std::fopen(path, "wb");
    if (!wav->file)
        return false;
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                          'f', 'm', 't', ' ', 16, 0, 0, 0};
    PutU16(header + 20, 1);  // PCM
    PutU16(header + 22, static_cast<uint32_t>(channels));
    PutU32(header + 24, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(header + 28, static_cast<uint32_t>(rate * channels * 2));
    PutU16(header + 32, static_cast<uint32_t>(channels * 2));
    PutU16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) {
        std::fclose(wav->file);
        wav->file = nullptr;
        return false;
    }
    return true;
}

bool WavWrite(WavWriter* wav, const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return true;
    if (std::fwrite(bytes, 1, count, wav->file) != count)
        return false;
    wav->dataBytes += static_cast<uint32_t>(count);
    return true;
}

bool WavClose(WavWriter* wav)
{
    uint8_t size[4];
    bool ok = true;
    // The RIFF size excludes the file's first 8 bytes, so 1000 data bytes give 36 + 1000 = 1036.
    PutU32(size, 36 + wav->dataBytes);
    ok = ok && std::fseek(wav->file, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, wav->file) == 4;
    PutU32(size, wav->dataBytes);
    ok = ok && std::fseek(wav->file, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, wav->file) == 4;
    // fclose stands left of && so the file is closed even when patching failed.
    ok = std::fclose(wav->file) == 0 && ok;
    wav->file = nullptr;
    return ok;
}
