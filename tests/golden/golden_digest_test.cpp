// golden_digest_test.cpp -- the digests name the block, sample and pixel that changed, and survive
// their text form.
#include "golden_digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two seconds and a half of stereo at a 10 Hz rate: sample i of the data is i.
WavSound SmallSound()
{
    WavSound sound;
    sound.rate = 10;
    sound.channels = 2;
    for (int i = 0; i < 50; ++i) {
        // Low byte first, then a zero high byte, so the samples run from 0 to 49. There is no
        // header: dataOffset stays 0 and the data is the whole file.
        sound.file.push_back(static_cast<uint8_t>(i));
        sound.file.push_back(0);
    }
    sound.dataBytes = sound.file.size();
    return sound;
}

Picture SmallPicture()
{
    Picture picture;
    picture.width = 4;
    // Two full bands and a short one of three rows, to exercise the cut-off last block.
    picture.height = 2 * ROW_BAND + 3;
    picture.rgb.assign(static_cast<size_t>(picture.width * picture.height * 3), 7);
    return picture;
}

TEST(GoldenDigest, SoundNamesTheChangedSecondAndSample)
{
    struct Case {
        size_t frame;
        int channel;
        const char* block;
        const char* sample;
    };
    // The very first sample, one in the middle, and the very last, which falls in the half-second
    // block.
    const Case cases[] = {
        {0, 0, "first differing block: second 0",
         "first differing sample: frame 0 (0.000 s), channel 0: 99, reference 0"},
        {13, 1, "first differing block: second 1",
         "first differing sample: frame 13 (1.300 s), channel 1: 99, reference 27"},
        {24, 1, "first differing block: second 2",
         "first differing sample: frame 24 (2.400 s), channel 1: 99, reference 49"},
    };
    const WavSound reference = SmallSound();
    const Digest expected = DigestOf("a.wav", reference);
    ASSERT_EQ(expected.blocks.size(), 3u);
    EXPECT_EQ(expected.extent, "25 frames at 10 Hz");
    for (const Case& c : cases) {
        // A fresh copy each time, so that only one sample differs from the reference.
        WavSound changed = SmallSound();
        // Replaces the low byte only; the high byte is zero, so the sample reads as 99, a value
        // the reference does not contain. Frame 13, channel 1 is byte 54.
        changed.file[(c.frame * 2 + static_cast<size_t>(c.channel)) * 2] = 99;
        EXPECT_EQ(FirstDifference(expected, DigestOf("a.wav", changed)), c.block);
        EXPECT_EQ(FirstDifferingSample(reference, changed), c.sample);
    }
    EXPECT_EQ(FirstDifference(expected, DigestOf("a.wav", SmallSound())), "");
    EXPECT_EQ(FirstDifferingSample(reference, SmallSound()), "");
}

TEST(GoldenDigest, PictureNamesTheChangedRowsAndPixel)
{
    const Picture reference = SmallPicture();
    const Digest expected = DigestOf("f.png", reference);
    ASSERT_EQ(expected.blocks.size(), 3u);
    EXPECT_EQ(expected.blocks.back().label, "rows 32-34");
    Picture changed = SmallPicture();
    // Row 17 is the second row of the middle band, so the block must be rows 16-31 while the pixel
    // is named exactly.
    changed.rgb[(static_cast<size_t>(ROW_BAND + 1) * 4 + 2) * 3 + 1] = 200;  // x 2, y 17, green
    EXPECT_EQ(FirstDifference(expected, DigestOf("f.png", changed)), "first differing block: rows 16-31");
    EXPECT_EQ(FirstDifferingPixel(reference, changed),
              "first differing pixel: x 2, y 17: rgb 7,200,7, reference 7,7,7");
}

TEST(GoldenDigest, LengthAndHeaderChangesAreNamed)
{
    const Digest expected = DigestOf("a.wav", SmallSound());
    WavSound shorter = SmallSound();
    // Four bytes are one stereo frame. The file bytes stay as they were, so the whole hash is
    // equal and the extent is what reveals the change.
    shorter.dataBytes -= 4;
    EXPECT_EQ(FirstDifference(expected, DigestOf("a.wav", shorter)),
              "its length is 24 frames at 10 Hz, not 25 frames at 10 Hz");
    // Bytes past the sample data stand for the file's header here: in the whole, not in a block.
    WavSound header = SmallSound();
    // dataBytes is not raised, so the extent and the three blocks keep their values.
    header.file.push_back(1);
    EXPECT_EQ(FirstDifference(expected, DigestOf("a.wav", header)),
              "its blocks are the same but the whole differs (the file header)");
}

TEST(GoldenDigest, TextFormRoundTrips)
{
    // One digest of each kind, so both forms of extent and label pass through the text.
    const std::vector<Digest> digests = {DigestOf("a.wav", SmallSound()), DigestOf("f.png", SmallPicture())};
    const std::string text = FormatDigests({"made by a test"}, digests);
    std::vector<Digest> parsed;
    std::string error;
    ASSERT_TRUE(ParseDigests(text, &parsed, &error)) << error;
    ASSERT_EQ(parsed.size(), digests.size());
    for (size_t i = 0; i < digests.size(); ++i) {
        // Checked separately because FirstDifference does not compare names.
        EXPECT_EQ(parsed[i].name, digests[i].name);
        EXPECT_EQ(FirstDifference(digests[i], parsed[i]), "");
        EXPECT_EQ(parsed[i].whole, digests[i].whole);
    }
    std::vector<Digest> rejected;
    // The render line is accepted; the second fails because "nothex" is not 16 hex digits, and the
    // error counts lines from 1.
    EXPECT_FALSE(ParseDigests("render a.wav 1 frames at 10 Hz\nsecond 0 nothex\n", &rejected, &error));
    EXPECT_EQ(error, "line 2: \"second 0 nothex\" is not LABEL HASH after a render line");
}

}  // namespace
