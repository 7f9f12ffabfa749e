// dsound_test.cpp -- a DirectSound secondary buffer's Lock and Unlock, and what its play cursor plays.
#include "platform/facade/dsound.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace brix;

namespace {

// 8-bit mono at 1000 Hz: the play cursor moves one byte per virtual millisecond.
constexpr DWORD RING_BYTES = 64;
const WAVEFORMATEX BYTE_PER_MS{WAVE_FORMAT_PCM, 1, 1000, 1000, 1, 8, 0};

class SoundBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformSelect(PLATFORM_HEADLESS);
        HeadlessAudioReset();
        ASSERT_EQ(DirectSoundCreate(nullptr, &object, nullptr), DS_OK);
        ASSERT_EQ(object->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        WAVEFORMATEX format = BYTE_PER_MS;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, RING_BYTES, 0, &format};
        ASSERT_EQ(object->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    }
    void TearDown() override
    {
        if (object)
            object->Release();
        HeadlessAudioReset();
        PlatformSelect(PLATFORM_SDL);
    }

    // Writes value(i) at ring offset offset + i for bytes bytes, through Lock and Unlock.
    void Write(DWORD offset, DWORD bytes, uint8_t first)
    {
        void* r1 = nullptr;
        void* r2 = nullptr;
        DWORD b1 = 0, b2 = 0;
        ASSERT_EQ(buffer->Lock(offset, bytes, &r1, &b1, &r2, &b2, 0), DS_OK);
        for (DWORD i = 0; i < b1; ++i)
            static_cast<uint8_t*>(r1)[i] = static_cast<uint8_t>(first + i);
        for (DWORD i = 0; i < b2; ++i)
            static_cast<uint8_t*>(r2)[i] = static_cast<uint8_t>(first + b1 + i);
        ASSERT_EQ(buffer->Unlock(r1, b1, r2, b2), DS_OK);
    }

    IDirectSound* object = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
};

TEST_F(SoundBufferTest, LockSplitsARangeThatWrapsPastTheRingsEnd)
{
    struct Case {
        DWORD offset, bytes, first, second;
    };
    const Case cases[] = {{0, 16, 16, 0}, {56, 16, 8, 8}, {60, 64, 4, 60}, {0, RING_BYTES, RING_BYTES, 0}};
    for (const Case& c : cases) {
        void* r1 = nullptr;
        void* r2 = nullptr;
        DWORD b1 = 0, b2 = 0;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &r1, &b1, &r2, &b2, 0), DS_OK) << c.offset;
        EXPECT_EQ(b1, c.first) << c.offset;
        EXPECT_EQ(b2, c.second) << c.offset;
        EXPECT_EQ(r2 != nullptr, c.second > 0) << c.offset;
        EXPECT_EQ(buffer->Lock(0, 4, &r1, &b1, &r2, &b2, 0), DSERR_INVALIDCALL) << "locked twice";
        ASSERT_EQ(buffer->Unlock(r1, b1, r2, b2), DS_OK) << c.offset;
    }
}

TEST_F(SoundBufferTest, UnlockRefusesARegionLockDidNotHandOut)
{
    uint8_t elsewhere[4];
    void* r1 = nullptr;
    DWORD b1 = 0;
    EXPECT_EQ(buffer->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM) << "not locked";
    ASSERT_EQ(buffer->Lock(0, 4, &r1, &b1, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(buffer->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

// What Unlock hands back is what the play cursor plays, in ring order, from the first byte written.
TEST_F(SoundBufferTest, ThePlayCursorPlaysWhatUnlockWroteBack)
{
    Write(56, 16, 1);  // ring[56..63] = 1..8, ring[0..7] = 9..16
    HeadlessRecordAudio(true);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    HeadlessAdvance(RING_BYTES + 8);
    const std::vector<uint8_t> played = HeadlessTakePlayedAudio();
    // The cursor passes 0..55 (silence before the first write, not counted), then 56..63 and 0..7.
    std::vector<uint8_t> expected;
    for (int i = 1; i <= 16; ++i)
        expected.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(played, expected);
}

// A recording switched on while the buffer plays takes what the cursor passes from then on, not
// only once the cursor comes round to the first written byte again.
TEST_F(SoundBufferTest, ARecordingStartedDuringPlayTakesWhatFollows)
{
    Write(0, RING_BYTES, 1);  // ring[i] = i + 1
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    HeadlessAdvance(10);
    DWORD status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);  // the cursor catches up to 10, unrecorded
    HeadlessRecordAudio(true);
    HeadlessAdvance(4);
    const std::vector<uint8_t> expected{11, 12, 13, 14};
    EXPECT_EQ(HeadlessTakePlayedAudio(), expected);
}

}  // namespace
