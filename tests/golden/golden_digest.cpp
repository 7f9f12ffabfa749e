// golden_digest.cpp -- hashing renders by blocks, the golden files' text, and naming what changed.
#include "golden_digest.h"

#include <png.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Loads WAV and PNG renders, hashes them as a whole and in fixed blocks, turns the digests into
// text and back, and describes the first difference between two renders. ReadWav or ReadPng fills
// a WavSound or Picture, which DigestOf reduces to a Digest; FormatDigests and ParseDigests carry
// digests through the golden text. FirstDifference needs only two digests and narrows a change to
// a block, while FirstDifferingSample and FirstDifferingPixel need both decoded renders and find
// the exact place. The readers report failure by returning false with a message, and their output
// may then be partly filled.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::string Hex(uint64_t hash)
{
    // Sixteen digits and the terminating zero; the padding to full width is what lets ParseHex
    // insist on exactly 16 characters.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

bool ParseHex(const std::string& text, uint64_t* hash)
{
    // Checking length and digits first means stoull can neither throw nor overflow, and stops it
    // from accepting signs, spaces or a 0x prefix. Upper-case digits are refused, as Hex writes
    // lower case.
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    *hash = std::stoull(text, nullptr, 16);
    return true;
}

}  // namespace

uint64_t Fnv1a64(const uint8_t* bytes, size_t count, uint64_t hash)
{
    // The product wraps modulo 2^64, as the hash requires. With count 0 the incoming hash comes
    // back unchanged, so data may be hashed in pieces by passing each result on.
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * FNV_PRIME;
    return hash;
}

int16_t WavSound::Sample(size_t frame, int channel) const
{
    // Samples are interleaved, two bytes each: frame 13, channel 1 of a stereo sound is sample 27,
    // at byte 54 of the data. The caller keeps frame below Frames() and channel below channels.
    const size_t at = dataOffset + (frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)) * 2;
    return static_cast<int16_t>(Get16(&file[at]));
}

bool ReadWav(const std::string& path, WavSound* sound, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    sound->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::vector<uint8_t>& f = sound->file;
    if (f.size() < 12 || f[0] != 'R' || f[1] != 'I' || f[2] != 'F' || f[3] != 'F' || f[8] != 'W' || f[9] != 'A') {
        *error = path + " is not a RIFF/WAVE file";
        return false;
    }
    bool format = false;
    // Chunks start after the 12-byte RIFF header, each with a four-byte name and a four-byte size.
    // The condition keeps that chunk header inside the file before it is read.
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = Get32(&f[at + 4]);
        const size_t body = at + 8;
        if (std::equal(f.begin() + at, f.begin() + at + 4, "fmt ") && size >= 16 && body + 16 <= f.size()) {
            // The format tag must be 1 (PCM) and the sample width 16 bits; the result is only
            // remembered here and judged when the data chunk turns up.
            format = Get16(&f[body]) == 1 && Get16(&f[body + 14]) == 16;
            sound->channels = Get16(&f[body + 2]);
            sound->rate = static_cast<int>(Get32(&f[body + 4]));
        } else if (std::equal(f.begin() + at, f.begin() + at + 4, "data")) {
            // The fmt chunk has to come before data, since format is still false otherwise.
            // Requiring a channel count and rate of at least 1 keeps Frames() from dividing by
            // zero and gives DigestOf a nonzero step.
            if (!format || sound->channels < 1 || sound->rate < 1 || body + size > f.size()) {
                *error = path + ": not 16-bit PCM, or its sample bytes are cut short";
                return false;
            }
            sound->dataOffset = body;
            sound->dataBytes = size;
            return true;
        }
        // Chunks are padded to an even length that size leaves out: a 5-byte body moves on by 6.
        at = body + size + (size & 1);
    }
    *error = path + " has no sample data";
    return false;
}

bool ReadPng(const std::string& path, Picture* picture, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = "cannot read " + path + ": " + image.message;
        return false;
    }
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format. Any source
    // format is converted to three bytes a pixel, so the hashes cover pixels and not the file's
    // compression.
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means tightly packed rows, which the row arithmetic in DigestOf and
    // FirstDifferingPixel relies on.
    if (!png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr)) {
        *error = "cannot decode " + path + ": " + image.message;
        return false;
    }
    return true;
}

Digest DigestOf(const std::string& name, const WavSound& sound)
{
    Digest digest;
    digest.name = name;
    digest.extent = std::to_string(sound.Frames()) + " frames at " + std::to_string(sound.rate) + " Hz";
    digest.whole = Fnv1a64(sound.file.data(), sound.file.size());
    // The bytes in one second: 10 Hz stereo gives 40, so 100 data bytes become blocks of 40, 40
    // and 20.
    const size_t secondBytes = static_cast<size_t>(sound.rate) * static_cast<size_t>(sound.channels) * 2;
    for (size_t start = 0, second = 0; start < sound.dataBytes; start += secondBytes, ++second) {
        const size_t bytes = std::min(secondBytes, sound.dataBytes - start);
        digest.blocks.push_back(
            {"second " + std::to_string(second), Fnv1a64(&sound.file[sound.dataOffset + start], bytes)});
    }
    return digest;
}

Digest DigestOf(const std::string& name, const Picture& picture)
{
    Digest digest;
    digest.name = name;
    digest.extent = std::to_string(picture.width) + "x" + std::to_string(picture.height) + " pixels";
    digest.whole = Fnv1a64(picture.rgb.data(), picture.rgb.size());
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int top = 0; top < picture.height; top += ROW_BAND) {
        // The last band stops at the picture's edge, and bottom is inclusive: 35 rows give 0-15,
        // 16-31 and 32-34.
        const int bottom = std::min(top + ROW_BAND, picture.height) - 1;
        const size_t bytes = rowBytes * static_cast<size_t>(bottom - top + 1);
        digest.blocks.push_back({"rows " + std::to_string(top) + "-" + std::to_string(bottom),
                                 Fnv1a64(&picture.rgb[rowBytes * static_cast<size_t>(top)], bytes)});
    }
    return digest;
}

std::string FormatDigests(const std::vector<std::string>& comments, const std::vector<Digest>& digests)
{
    std::string text;
    for (const std::string& comment : comments)
        text += "# " + comment + "\n";
    for (const Digest& digest : digests) {
        // The name must hold no space, because ParseDigests ends it at the first one; the extent
        // may, as it takes the rest of the line.
        text += "render " + digest.name + " " + digest.extent + "\n";
        text += "whole " + Hex(digest.whole) + "\n";
        for (const DigestBlock& block : digest.blocks)
            text += block.label + " " + Hex(block.hash) + "\n";
    }
    return text;
}

bool ParseDigests(const std::string& text, std::vector<Digest>* digests, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    // Skipped lines count too, so the number in an error matches the text. Digests parsed before a
    // bad line stay in the output.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        // The hash follows the last space, since labels contain spaces themselves: "second 12
        // HASH" splits into "second 12" and the hash.
        const size_t last = line.rfind(' ');
        const bool header = line.compare(0, 7, "render ") == 0;
        uint64_t hash = 0;
        if (header) {
            const size_t nameEnd = line.find(' ', 7);
            if (nameEnd == std::string::npos) {
                *error = "line " + std::to_string(number) + ": a render line wants a name and an extent";
                return false;
            }
            digests->push_back({line.substr(7, nameEnd - 7), line.substr(nameEnd + 1), 0, {}});
        } else if (digests->empty() || space == std::string::npos || !ParseHex(line.substr(last + 1), &hash)) {
            *error = "line " + std::to_string(number) + ": \"" + line + "\" is not LABEL HASH after a render line";
            return false;
        } else if (line.compare(0, space, "whole") == 0) {
            digests->back().whole = hash;
        } else {
            digests->back().blocks.push_back({line.substr(0, last), hash});
        }
    }
    return true;
}

std::string FirstDifference(const Digest& expected, const Digest& actual)
{
    // Extents go first, because blocks of renders with different lengths or rates do not cover the
    // same stretch.
    if (expected.extent != actual.extent)
        return "its length is " + actual.extent + ", not " + expected.extent;
    for (size_t i = 0; i < expected.blocks.size() && i < actual.blocks.size(); ++i) {
        if (expected.blocks[i].hash != actual.blocks[i].hash)
            return "first differing block: " + expected.blocks[i].label;
    }
    // Reached only when the compared blocks agree, so what is left lies outside them, such as WAV
    // header bytes.
    if (expected.whole != actual.whole)
        return "its blocks are the same but the whole differs (the file header)";
    return "";
}

std::string FirstDifferingSample(const WavSound& reference, const WavSound& render)
{
    // With another layout or rate, equal frame numbers would not mean the same moment, so no
    // samples are compared.
    if (reference.channels != render.channels || reference.rate != render.rate)
        return "the reference has " + std::to_string(reference.channels) + " channels at " +
               std::to_string(reference.rate) + " Hz";
    // Only the common part is compared; a difference in length is reported after it, so a changed
    // sample takes precedence.
    const size_t frames = std::min(reference.Frames(), render.Frames());
    for (size_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < render.channels; ++channel) {
            const int before = reference.Sample(frame, channel);
            const int after = render.Sample(frame, channel);
            if (before != after) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "first differing sample: frame %zu (%.3f s), channel %d: %d, reference %d", frame,
                              static_cast<double>(frame) / render.rate, channel, after, before);
                return text;
            }
        }
    }
    if (reference.Frames() != render.Frames())
        return "the samples agree up to frame " + std::to_string(frames) + ", where the shorter one ends";
    return "";
}

std::string FirstDifferingPixel(const Picture& reference, const Picture& render)
{
    if (reference.width != render.width || reference.height != render.height)
        return "the reference is " + std::to_string(reference.width) + "x" + std::to_string(reference.height);
    // Sizes are equal by now, so one index serves both buffers. At width 4, i = 210 is pixel 70,
    // which is x 2, y 17.
    for (size_t i = 0; i + 2 < render.rgb.size(); i += 3) {
        if (std::equal(&render.rgb[i], &render.rgb[i] + 3, &reference.rgb[i]))
            continue;
        const size_t pixel = i / 3;
        char text[160];
        std::snprintf(text, sizeof text, "first differing pixel: x %zu, y %zu: rgb %d,%d,%d, reference %d,%d,%d",
                      pixel % static_cast<size_t>(render.width), pixel / static_cast<size_t>(render.width),
                      render.rgb[i], render.rgb[i + 1], render.rgb[i + 2], reference.rgb[i], reference.rgb[i + 1],
                      reference.rgb[i + 2]);
        return text;
    }
    return "";
}
