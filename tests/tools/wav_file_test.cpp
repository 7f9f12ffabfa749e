// wav_file_test.cpp -- the tools' WAV writer: RIFF headers, RF64 past 4 GiB, never a wrapped size.
#include "common/wav_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks the bytes of WavHeader on both sides of the RIFF size limit, then the WavBegin, WavWrite
// and WavFinish sequence on a temporary file. Field reads a little-endian number at a byte offset,
// starting from its highest byte, and Tag reads a four-character chunk name. Neither checks
// bounds, so the header size is asserted before they are used.
uint64_t Field(const std::vector<uint8_t>& h, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | h[at + static_cast<size_t>(i)];
    return v;
}

std::string Tag(const std::vector<uint8_t>& h, size_t at)
{
    return std::string(h.begin() + static_cast<long>(at), h.begin() + static_cast<long>(at) + 4);
}

TEST(WavHeader, RiffUpToTheLimitThenRf64)
{
    struct Case {
        uint64_t dataBytes;
        bool rf64;
    };
    // The limit itself still gives RIFF, and one 4-byte frame more gives RF64. The last size would
    // wrap to 1930690560 in 32 bits.
    const Case cases[] = {{0, false},
                          {88200, false},
                          {WAV_MAX_DATA_BYTES, false},
                          {WAV_MAX_DATA_BYTES + 4, true},
                          {66355200000ull, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        const std::vector<uint8_t> h = WavHeader(44100, 2, c.dataBytes);
        // RF64 puts a 36-byte ds64 chunk between WAVE and fmt, so fmt moves from 12 to 48 and the
        // header grows from 44 to 80 bytes.
        const size_t fmt = c.rf64 ? 48 : 12;
        ASSERT_EQ(h.size(), c.rf64 ? 80u : 44u);
        EXPECT_EQ(Tag(h, 0), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(Tag(h, 8), "WAVE");
        EXPECT_EQ(Tag(h, fmt), "fmt ");
        EXPECT_EQ(Field(h, fmt + 8, 2), 1u);  // PCM
        EXPECT_EQ(Field(h, fmt + 12, 4), 44100u);
        EXPECT_EQ(Field(h, fmt + 16, 4), 44100u * 4);
        EXPECT_EQ(Tag(h, fmt + 24), "data");
        if (c.rf64) {
            // All ones in a 32-bit size field means that the real size is in ds64.
            EXPECT_EQ(Field(h, 4, 4), 0xFFFFFFFFu);
            EXPECT_EQ(Tag(h, 12), "ds64");
            // The size leaves out the first 8 bytes of the file: 80 - 8 = 72 here, and 44 - 8 = 36
            // for RIFF.
            EXPECT_EQ(Field(h, 20, 8), c.dataBytes + 72);
            EXPECT_EQ(Field(h, 28, 8), c.dataBytes);
            EXPECT_EQ(Field(h, 36, 8), c.dataBytes / 4);
            EXPECT_EQ(Field(h, fmt + 28, 4), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(Field(h, 4, 4), c.dataBytes + 36);
            EXPECT_EQ(Field(h, fmt + 28, 4), c.dataBytes);
        }
    }
}

TEST(WavWriter, ARiffFileRefusesToPassFourGibibytes)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    WavWriter wav;
    ASSERT_TRUE(WavBegin(&wav, file, 22050, 2, 0));
    const uint8_t frame[4] = {1, 2, 3, 4};
    ASSERT_TRUE(WavWrite(&wav, frame, 4));
    // As if nearly 4 GiB had been written already.
    wav.dataBytes = WAV_MAX_DATA_BYTES - 2;
    // Cleared so that EFBIG can only come from the refused write, which would end 2 bytes past the
    // limit.
    errno = 0;
    EXPECT_FALSE(WavWrite(&wav, frame, 4));
    EXPECT_EQ(errno, EFBIG);
    std::fclose(file);
}

TEST(WavWriter, TheHeaderIsPatchedToTheDataWritten)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    WavWriter wav;
    // Announces 400 data bytes, but only 100 follow, so the header has to change at the end.
    ASSERT_TRUE(WavBegin(&wav, file, 8000, 2, 400));
    const std::vector<uint8_t> frames(100, 7);
    ASSERT_TRUE(WavWrite(&wav, frames.data(), frames.size()));
    ASSERT_TRUE(WavFinish(&wav));
    // Larger than the expected 44 + 100 bytes, so surplus output would show in the size.
    std::vector<uint8_t> bytes(200);
    std::rewind(file);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    ASSERT_EQ(bytes.size(), 144u);
    const std::vector<uint8_t> expected = WavHeader(8000, 2, 100);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
}

}  // namespace
