// wav_writer.h -- writes 16-bit PCM WAV files: a header, the frames, then the sizes patched in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct WavWriter {
    std::FILE* file;
    uint32_t dataBytes;  // PCM bytes written so far
};

// Creates path and writes a header for channels x 16-bit samples at rate Hz. False on failure.
bool WavOpen(WavWriter* wav, const char* path, int rate, int channels);
// Appends PCM bytes (16-bit little-endian, interleaved). False on a write error.
bool WavWrite(WavWriter* wav, const uint8_t* bytes, size_t count);
// Fills in the sizes and closes the file. False on a write error.
bool WavClose(WavWriter* wav);
