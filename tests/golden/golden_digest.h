// golden_digest.h -- digests of renders (WAV sound, PNG frames) for the golden runs: the length, a
// hash of the whole and hashes of fixed blocks, kept in plain-text golden files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001B3ull;
// Rows of a frame hashed together: a changed pixel is placed within this many rows.
constexpr int ROW_BAND = 16;

// FNV-1a, 64 bits, continuing from hash.
uint64_t Fnv1a64(const uint8_t* bytes, size_t count, uint64_t hash = FNV_OFFSET);

struct DigestBlock {
    std::string label;  // "second 3", "rows 32-47"
    uint64_t hash;
};

struct Digest {
    std::string name;                 // the render's file name, e.g. "starpaws.wav"
    std::string extent;               // "330750 frames at 22050 Hz", "640x480 pixels"
    uint64_t whole = 0;               // of the whole WAV file, or of all the frame's pixels
    std::vector<DigestBlock> blocks;  // one per second of sound, or per ROW_BAND rows
};

// 16-bit PCM sound as read from a WAV file.
struct WavSound {
    int rate = 0;  // frames per second
    int channels = 0;
    std::vector<uint8_t> file;  // the whole file
    size_t dataOffset = 0;      // of the sample bytes in file
    size_t dataBytes = 0;
    int16_t Sample(size_t frame, int channel) const;
    size_t Frames() const { return dataBytes / (2u * static_cast<size_t>(channels)); }
};

// A frame as 8-bit RGB, three bytes a pixel, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// False, with the reason in error, when the file is missing or not what the renderers write.
bool ReadWav(const std::string& path, WavSound* sound, std::string* error);
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

Digest DigestOf(const std::string& name, const WavSound& sound);
Digest DigestOf(const std::string& name, const Picture& picture);

// The golden file's text: comment lines ("# ..."), then each digest as a "render NAME EXTENT"
// line, a "whole HASH" line and one "LABEL HASH" line per block. Hashes are 16 hex digits.
std::string FormatDigests(const std::vector<std::string>& comments, const std::vector<Digest>& digests);
// False, with the line at fault in error, when the text is not in that form.
bool ParseDigests(const std::string& text, std::vector<Digest>* digests, std::string* error);

// What first differs between the expected and the actual digest of one render; "" when equal.
std::string FirstDifference(const Digest& expected, const Digest& actual);
// The first differing sample or pixel of two renders, with both values; "" when equal.
std::string FirstDifferingSample(const WavSound& reference, const WavSound& render);
std::string FirstDifferingPixel(const Picture& reference, const Picture& render);
