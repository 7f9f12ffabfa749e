// startup_test.cpp -- the library's sound start-up and shutdown on the headless devices.
#include "audio/sound_startup.h"
#include "framework/reset.h"
#include "platform/headless/headless_audio.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brix;

namespace {

// Checks how the sound library claims and releases its single DirectSound object, by comparing
// return codes with what the headless device recorded. Mode 1 takes the priority level and sets
// the primary buffer's format, while mode 0 takes the normal level and sets no format. The object
// belongs to the process and blocks any further start-up while it exists, so a test that runs in
// this process has to end with it released. Cases in which shutdown cannot release it run in a
// child process.
class Startup : public ::testing::Test {
protected:
    void SetUp() override { FrameworkReset(PLATFORM_HEADLESS); }
    void TearDown() override { FrameworkReset(PLATFORM_SDL); }
    // No real window stands behind this handle; the device only records the value for comparison.
    HWND window = reinterpret_cast<HWND>(0x1234);
};

TEST_F(Startup, ClaimsTheDeviceAtTheRequestedFormat)
{
    struct Case {
        int rate, bits, channels;
        WORD align;
        DWORD bytesPerSecond;
    };
    // The alignment is channels times bits over 8, and the byte rate is that times the sample
    // rate: 16-bit stereo gives 4 and 88200.
    const Case cases[] = {{22050, 16, 2, 4, 22050 * 4}, {44100, 8, 1, 1, 44100}, {11025, 16, 1, 2, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const int objects = HeadlessDirectSoundRecord().liveObjects;
        ASSERT_EQ(SoundStartup(1, c.rate, c.bits, c.channels, window), 0);
        const HeadlessDsRecord r = HeadlessDirectSoundRecord();
        EXPECT_EQ(r.liveObjects, objects + 1);
        EXPECT_FALSE(r.lastCreateHadGuid);
        EXPECT_EQ(r.lastWindow, window);
        EXPECT_EQ(r.lastCooperativeLevel, DSSCL_PRIORITY);
        ASSERT_TRUE(r.primaryFormatSet);
        EXPECT_EQ(r.lastPrimaryFormat.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(r.lastPrimaryFormat.nChannels, c.channels);
        EXPECT_EQ(r.lastPrimaryFormat.nSamplesPerSec, static_cast<DWORD>(c.rate));
        EXPECT_EQ(r.lastPrimaryFormat.wBitsPerSample, c.bits);
        EXPECT_EQ(r.lastPrimaryFormat.nBlockAlign, c.align);
        EXPECT_EQ(r.lastPrimaryFormat.nAvgBytesPerSec, c.bytesPerSecond);
        EXPECT_EQ(r.lastPrimaryFormat.cbSize, 0);
        EXPECT_FALSE(r.primaryPlaying) << "the start-up leaves the primary buffer stopped";

        // A second start-up while the object exists fails and changes nothing.
        EXPECT_EQ(SoundStartup(1, 8000, 8, 1, window), -1);
        EXPECT_EQ(HeadlessDirectSoundRecord().liveObjects, objects + 1);
        EXPECT_EQ(HeadlessDirectSoundRecord().lastPrimaryFormat.nSamplesPerSec, static_cast<DWORD>(c.rate));

        // Releases the primary buffer as well as the object, and lets the next case start; a
        // second shutdown finds nothing to release.
        EXPECT_EQ(SoundShutdown(), 0);
        EXPECT_EQ(HeadlessDirectSoundRecord().liveObjects, objects);
        EXPECT_EQ(HeadlessDirectSoundRecord().liveBuffers, 0);
        EXPECT_EQ(SoundShutdown(), -1);
    }
}

TEST_F(Startup, FailuresReportMinusOne)
{
    HeadlessFailDirectSound(DS_STEP_CREATE, DSERR_NODRIVER);
    EXPECT_EQ(SoundStartup(1, 22050, 16, 2, window), -1);
    EXPECT_EQ(HeadlessDirectSoundRecord().liveObjects, 0);
    // Clears the planted failure so that the next start-up gets as far as the format; a failing
    // create would return the same -1.
    HeadlessFailDirectSound(DS_STEP_CREATE, DS_OK);

    // A format the device refuses releases the object.
    HeadlessFailDirectSound(DS_STEP_SET_FORMAT, DSERR_BADFORMAT);
    EXPECT_EQ(SoundStartup(1, 22050, 16, 2, window), -1);
    EXPECT_EQ(HeadlessDirectSoundRecord().liveObjects, 0);
    HeadlessFailDirectSound(DS_STEP_SET_FORMAT, DS_OK);
    // Succeeds only because the refused format left no object behind.
    EXPECT_EQ(SoundStartup(1, 22050, 16, 2, window), 0);
    EXPECT_EQ(SoundShutdown(), 0);
}

// The cases that leave the object for the rest of the process run in a child process of their own.
TEST_F(Startup, OtherModesKeepTheObjectWithoutAPrimaryBuffer)
{
    // The child reports through its exit code alone, so the checks are joined into one value.
    // Their order matters: the shutdown must fail before the object is counted as still alive, and
    // the last start-up must then fail because of it.
    EXPECT_EXIT(
        {
            const int started = SoundStartup(0, 22050, 16, 2, window);
            const HeadlessDsRecord r = HeadlessDirectSoundRecord();
            const bool ok = started == 0 && r.lastCooperativeLevel == DSSCL_NORMAL && !r.primaryFormatSet &&
                            r.liveBuffers == 0 && SoundShutdown() == -1 &&
                            HeadlessDirectSoundRecord().liveObjects == 1 && SoundStartup(1, 22050, 16, 2, window) == -1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Unlike a refused format, a primary buffer that cannot be created leaves the object alive, so the
// count is 1 and a retry fails too.
TEST_F(Startup, AFailedPrimaryBufferKeepsTheObject)
{
    EXPECT_EXIT(
        {
            HeadlessFailDirectSound(DS_STEP_CREATE_PRIMARY, DSERR_OUTOFMEMORY);
            const bool ok = SoundStartup(1, 22050, 16, 2, window) == -1 &&
                            HeadlessDirectSoundRecord().liveObjects == 1 && SoundStartup(1, 22050, 16, 2, window) == -1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
