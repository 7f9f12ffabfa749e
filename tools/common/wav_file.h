// wav_file.h -- 16-bit PCM WAV output, as RF64 when the sound passes what a RIFF header can count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The most PCM bytes a plain RIFF/WAVE file can declare (its RIFF size, data + 36, is 32 bits).
constexpr uint64_t WAV_MAX_DATA_BYTES = 0xFFFFFFFFull - 36;

// The header of a file holding dataBytes of PCM: 44 bytes of RIFF/WAVE up to
// WAV_MAX_DATA_BYTES, else 80 bytes of RF64 (its "ds64" chunk holds the 64-bit sizes).
std::vector<uint8_t> WavHeader(int rate, int channels, uint64_t dataBytes);

struct WavWriter {
    std::FILE* file = nullptr;
    int rate = 0;
    int channels = 0;
    uint64_t declaredBytes = 0;  // the data size the header says
    uint64_t dataBytes = 0;      // PCM bytes written so far
    bool rf64 = false;
};

// Writes the header for expectedBytes of PCM (0 when unknown: a RIFF header, patched at the end).
// A known length past WAV_MAX_DATA_BYTES makes the file RF64 from the start. False on a write error.
bool WavBegin(WavWriter* wav, std::FILE* file, int rate, int channels, uint64_t expectedBytes);
// Appends PCM bytes. False on a write error, or (errno EFBIG) when a RIFF file would pass
// WAV_MAX_DATA_BYTES: such a file is refused rather than given a wrapped header.
bool WavWrite(WavWriter* wav, const uint8_t* bytes, size_t count);
// Rewrites the header when the data written differs from what it declared; a stream that cannot
// seek (standard output into a pipe) keeps its header. False on a write error.
bool WavFinish(WavWriter* wav);
