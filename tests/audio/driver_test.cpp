// driver_test.cpp -- the software and silent drivers: uploads, voice arithmetic, voice records,
// mixer choice and what OpenDriver sets up.
#include "audio/software_driver.h"
#include "audio_fixture.h"
#include "framework/reset.h"
#include "platform/headless/headless_audio.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <string>

using namespace brix;

namespace {

// Checks the software and silent drivers through their tables of calls, comparing the global state
// they leave behind with worked values. The upload tests need only a sample record, while the
// voice tests allocate voices on the headless platform and read their fields directly. The mixer
// tests pass processor features to ChooseMixer, and the opened-driver tests then follow that
// choice into the description, block sizes and ring. Because voices, settings and devices are
// globals, the fixtures reset the framework before and after each of their tests.
struct UploadCase {
    const char* name;
    int flags;
    uint32_t frames;
    std::vector<uint8_t> input;
    // Expected twice: in the sample's own memory and in the caller's buffer after the call.
    std::vector<uint8_t> stored;
};

TEST(UploadSample, ConvertsAndCopies)
{
    // Deltas are summed first and the sign is converted afterwards. Unsigned delta bytes 0x80,
    // 0x01, 0x01 add up to 0x80, 0x81, 0x82, and taking 0x80 from each leaves 0, 1, 2. Sums wrap
    // within the sample's width: 0x10 + 0xF0 gives 0x00.
    const UploadCase cases[] = {
        {"signed 8-bit as is", UPLOAD_8BIT | UPLOAD_SIGNED, 3, {0x80, 0x7F, 0x01}, {0x80, 0x7F, 0x01}},
        {"unsigned 8-bit", UPLOAD_8BIT | UPLOAD_UNSIGNED, 3, {0x80, 0xFF, 0x00}, {0x00, 0x7F, 0x80}},
        {"delta 8-bit",
         UPLOAD_8BIT | UPLOAD_SIGNED | UPLOAD_DELTA,
         4,
         {0x10, 0x01, 0xFF, 0xF0},
         {0x10, 0x11, 0x10, 0x00}},
        {"unsigned delta 8-bit",
         UPLOAD_8BIT | UPLOAD_UNSIGNED | UPLOAD_DELTA,
         3,
         {0x80, 0x01, 0x01},
         {0x00, 0x01, 0x02}},
        {"signed 16-bit", UPLOAD_16BIT | UPLOAD_SIGNED, 2, {0x34, 0x12, 0x00, 0x80}, {0x34, 0x12, 0x00, 0x80}},
        {"unsigned 16-bit", UPLOAD_16BIT | UPLOAD_UNSIGNED, 2, {0x00, 0x80, 0xFF, 0xFF}, {0x00, 0x00, 0xFF, 0x7F}},
        // Words 0x00FF, then +0x0001 and +0xFFFF: 0x0100, 0x00FF (carries cross the byte boundary).
        {"delta 16-bit",
         UPLOAD_16BIT | UPLOAD_SIGNED | UPLOAD_DELTA,
         3,
         {0xFF, 0x00, 0x01, 0x00, 0xFF, 0xFF},
         {0xFF, 0x00, 0x00, 0x01, 0xFF, 0x00}},
        {"stereo 8-bit doubles the count",
         UPLOAD_8BIT | UPLOAD_STEREO | UPLOAD_UNSIGNED,
         2,
         {0x80, 0x81, 0x7F, 0x00},
         {0x00, 0x01, 0xFF, 0x80}},
        {"stereo 16-bit delta runs across channels",
         UPLOAD_16BIT | UPLOAD_STEREO | UPLOAD_DELTA,
         1,
         {0x01, 0x00, 0x01, 0x00},
         {0x01, 0x00, 0x02, 0x00}},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler 0xEE lies behind the sample as well, so the byte just after the last stored
        // one shows whether the copy ran on.
        std::vector<uint8_t> stored(c.input.size() + 256, 0xEE);
        SampleRecord s{};
        s.data = stored.data();
        s.length = c.frames;
        // A copy, since the upload converts its input in place and the cases are const.
        std::vector<uint8_t> input = c.input;
        ASSERT_TRUE(SoftwareDriver.UploadSample(&s, input.data(), c.flags));
        EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + c.stored.size()), c.stored);
        EXPECT_EQ(stored[c.stored.size()], 0xEE) << "copied past the sample";
        EXPECT_EQ(input, c.stored) << "the caller's buffer is left converted";
    }
}

// The software driver tells its two refusals apart by DriverError: 13 for no sample record, 9 for
// a record without data. The silent driver accepts even a null sample.
TEST(UploadSample, RefusesMissingSamplesAndData)
{
    uint8_t byte = 1;
    // Cleared first, so that the 13 below can only come from this call.
    DriverError = 0;
    EXPECT_FALSE(SoftwareDriver.UploadSample(nullptr, &byte, UPLOAD_8BIT));
    EXPECT_EQ(DriverError, 13);
    SampleRecord empty{};
    // A length of 1 leaves the null data pointer as the reason for the refusal, not an empty
    // sample.
    empty.length = 1;
    EXPECT_FALSE(SoftwareDriver.UploadSample(&empty, &byte, UPLOAD_8BIT));
    EXPECT_EQ(DriverError, 9);
    EXPECT_TRUE(SilentDriver.UploadSample(nullptr, &byte, UPLOAD_8BIT));
}

// Voices without an opened driver: the tests allocate them directly and set by hand the mix rate
// from which steps are computed.
class Voices : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkReset(PLATFORM_HEADLESS);
        // Set after the reset, so the reset cannot undo it.
        MixRate = 22050;
    }
    void TearDown() override { FrameworkReset(PLATFORM_SDL); }
    // Loads the array pointer at each use, so it follows an AllocVoices that replaces the array.
    // There must be an array: not before AllocVoices, nor after FreeVoiceArray.
    Voice& V(int i) { return VoiceArray.load()[i]; }
};

// A request for 0 voices still yields one. The defaults fit together: 44100 Hz at a mix rate of
// 22050 is a step of exactly 2, and volume 255 at pan 128 splits into 127 left and 128 right.
TEST_F(Voices, AllocVoicesBuildsIdleVoicesWithDefaults)
{
    EXPECT_EQ(SoftwareDriver.AllocVoices(0), 1);
    EXPECT_EQ(VoiceCount.load(), 1);
    EXPECT_EQ(SoftwareDriver.AllocVoices(3), 3);
    ASSERT_EQ(VoiceCount.load(), 3);
    VoiceRing* link = IdleVoices.nextVoice;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(link, static_cast<VoiceRing*>(&V(i))) << "idle list in index order";
        link = link->nextVoice;
        EXPECT_EQ(V(i).index, i);
        EXPECT_EQ(V(i).frequency, 44100);
        EXPECT_EQ(V(i).volume, 255);
        EXPECT_EQ(V(i).pan, 128);
        EXPECT_EQ(V(i).stepInteger, 2u);
        EXPECT_EQ(V(i).stepFraction, 0u);
        EXPECT_EQ(V(i).leftVolume, 127);
        EXPECT_EQ(V(i).rightVolume, 128);
        EXPECT_EQ(V(i).direction, VOICE_FORWARD);
        EXPECT_FALSE(SoftwareDriver.IsVoicePlaying(i));
    }
    // The list is a ring, so after the third voice the link is back at its head.
    EXPECT_EQ(link, &IdleVoices);
}

// A step is the frequency divided by the mix rate, held as a whole part and a 32-bit fraction.
// 66150 / 44100 is 1.5, thus 1 and 0x80000000.
TEST_F(Voices, FrequencySteps)
{
    struct Case {
        int rate, hz;
        uint32_t stepInteger, stepFraction;
    };
    // The step is limited but the stored frequency is not: 99 Hz steps like 100 and 1000000 like
    // 705600, which is 32 * 22050, yet mixFrequency keeps the number asked for.
    const Case cases[] = {
        {22050, 44100, 2, 0},
        {22050, 99, 0, static_cast<uint32_t>((uint64_t(100) << 32) / 22050)},
        {22050, 100, 0, static_cast<uint32_t>((uint64_t(100) << 32) / 22050)},
        {22050, 705600, 32, 0},
        {22050, 1000000, 32, 0},
        {22050, 8363, 0, static_cast<uint32_t>((uint64_t(8363) << 32) / 22050)},
        {44100, 66150, 1, 0x80000000u},
        {48000, 72000, 1, 0x80000000u},
    };
    SoftwareDriver.AllocVoices(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        // Must precede the call, which works out the step from the current rate.
        MixRate = c.rate;
        ASSERT_TRUE(SoftwareDriver.SetVoiceFrequency(0, c.hz));
        EXPECT_EQ(V(0).mixFrequency, c.hz);
        EXPECT_EQ(V(0).stepInteger, c.stepInteger);
        EXPECT_EQ(V(0).stepFraction, c.stepFraction);
    }
}

// Right is volume * pan / 255 and left is volume * (255 - pan) / 255, each rounded down, so their
// sum may fall short: 100 at pan 64 gives 25 and 74. Pan -1 sends the full volume to both sides.
// The centre is half the volume, whatever the pan.
TEST_F(Voices, VolumeAndPan)
{
    struct Case {
        int volume, pan;  // pan set first, then volume
        int left, right, centre;
        int evenCentre = 0;  // the voice's flag: pan 128 as loud on both sides
    };
    // The evenCentre flag matters at pan 128, where 255 gives 128 on both sides instead of 127 and
    // 128. At pan 64 or 255 the results are the same with and without it.
    const Case cases[] = {
        {255, 128, 127, 128, 127}, {200, -1, 200, 200, 100}, {200, 0, 200, 0, 100},
        {200, 255, 0, 200, 100},   {0, 64, 0, 0, 0},         {100, 64, 74, 25, 50},
        {1, 128, 0, 0, 0},         {255, 1, 254, 1, 127},    {255, 128, 128, 128, 127, 1},
        {101, 128, 50, 50, 50, 1}, {100, 64, 74, 25, 50, 1}, {200, 255, 0, 200, 100, 1},
    };
    SoftwareDriver.AllocVoices(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " at " + std::to_string(c.pan) + (c.evenCentre ? ", even" : ""));
        // Set before the two calls, because they compute the channel volumes that depend on it.
        V(0).evenCentre = static_cast<uint8_t>(c.evenCentre);
        SoftwareDriver.SetVoicePan(0, c.pan);
        SoftwareDriver.SetVoiceVolume(0, c.volume);
        EXPECT_EQ(V(0).mixVolume, c.volume);
        EXPECT_EQ(V(0).mixPan, c.pan);
        EXPECT_EQ(V(0).leftVolume, c.left);
        EXPECT_EQ(V(0).rightVolume, c.right);
        EXPECT_EQ(V(0).centreVolume, c.centre);
    }
    // The pan recomputes the channels from the last volume and leaves the centre alone.
    SoftwareDriver.SetVoiceVolume(0, 200);
    SoftwareDriver.SetVoicePan(0, 255);
    EXPECT_EQ(V(0).leftVolume, 0);
    EXPECT_EQ(V(0).rightVolume, 200);
    EXPECT_EQ(V(0).centreVolume, 100);
}

// Starting uses up startOffset: it becomes the position and returns to 0, so a later start begins
// at the first frame again. Stopping clears position and priority.
TEST_F(Voices, StartAndStop)
{
    TestSample s({1, 2, 3}, 8, false, LOOP_NONE, 0, 0);
    SoftwareDriver.AllocVoices(2);
    // Leftover values for the start to replace. The offset of 100 lies beyond the three frames and
    // is still taken over unchanged.
    V(1).startOffset = 100;
    V(1).direction = VOICE_BACKWARD;
    V(1).fraction = 5;
    ASSERT_TRUE(SoftwareDriver.StartVoice(1, &s.rec));
    EXPECT_EQ(V(1).position, 100u);
    EXPECT_EQ(V(1).fraction, 0u);
    EXPECT_EQ(V(1).direction, VOICE_FORWARD);
    EXPECT_EQ(V(1).startOffset, 0u);
    EXPECT_EQ(V(1).priority, 7);
    EXPECT_TRUE(SoftwareDriver.IsVoicePlaying(1));
    EXPECT_EQ(SoftwareDriver.GetVoicePosition(1), 100);
    EXPECT_TRUE(SoftwareDriver.StopVoice(1));
    EXPECT_FALSE(SoftwareDriver.IsVoicePlaying(1));
    EXPECT_EQ(V(1).position, 0u);
    EXPECT_EQ(V(1).priority, 0);
    // With no voice array the calls answer false, so V must not be used from here on.
    FreeVoiceArray();
    EXPECT_FALSE(SoftwareDriver.StopVoice(0));
    EXPECT_FALSE(SoftwareDriver.IsVoicePlaying(0));
}

// A voice in a sustain loop (frames 0..99 of 200) handed over to the record with the sample's
// own loop, from a position and direction, the fraction kept.
TEST_F(Voices, SwitchingSampleKeepsThePlaceInTheNewLoop)
{
    struct Case {
        const char* what;
        uint8_t loopMode;
        uint32_t loopStart, loopLength;
        uint32_t position;
        int32_t direction;
        uint32_t positionAfter;
        int32_t directionAfter;
    };
    // Loop ends are exclusive, and whole loop lengths are taken off until the position fits. In
    // the loop from 10 to 40, position 95 becomes 95 - 2 * 30 = 35, and 40 itself becomes 10. Only
    // a ping-pong loop keeps the backward direction; the other modes turn the voice forward.
    const Case cases[] = {
        {"inside a forward loop", LOOP_FORWARD, 20, 60, 50, VOICE_FORWARD, 50, VOICE_FORWARD},
        {"past a forward loop: whole loops back", LOOP_FORWARD, 10, 30, 95, VOICE_FORWARD, 35, VOICE_FORWARD},
        {"on the loop end", LOOP_FORWARD, 10, 30, 40, VOICE_FORWARD, 10, VOICE_FORWARD},
        {"backward into a forward loop turns forward", LOOP_FORWARD, 10, 30, 30, VOICE_BACKWARD, 30, VOICE_FORWARD},
        {"backward into a ping-pong loop goes on backward", LOOP_PINGPONG, 10, 30, 95, VOICE_BACKWARD, 35,
         VOICE_BACKWARD},
        {"forward into a ping-pong loop", LOOP_PINGPONG, 0, 32, 70, VOICE_FORWARD, 6, VOICE_FORWARD},
        {"no loop: it plays on to the end", LOOP_NONE, 0, 0, 95, VOICE_BACKWARD, 95, VOICE_FORWARD},
    };
    SoftwareDriver.AllocVoices(1);
    std::vector<int> frames(200, 1);
    TestSample held(frames, 8, false, LOOP_PINGPONG, 0, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass only, while the voice keeps pointing at its record; the StartVoice of
        // the next pass moves the voice back to held.
        TestSample own(frames, 8, false, c.loopMode, c.loopStart, c.loopLength);
        ASSERT_TRUE(SoftwareDriver.StartVoice(0, &held.rec));
        // Place and direction are set after StartVoice, which would otherwise reset them.
        V(0).position = c.position;
        V(0).fraction = 0x12345678;
        V(0).direction = c.direction;
        SwitchVoiceSample(V(0), &own.rec);
        EXPECT_EQ(static_cast<SampleRecord*>(V(0).sample), &own.rec);
        EXPECT_EQ(V(0).position, c.positionAfter);
        EXPECT_EQ(V(0).fraction, 0x12345678u);
        EXPECT_EQ(V(0).direction, c.directionAfter);
    }
    // An idle voice stays idle.
    TestSample own(frames, 8, false, LOOP_FORWARD, 0, 100);
    SoftwareDriver.StopVoice(0);
    SwitchVoiceSample(V(0), &own.rec);
    EXPECT_FALSE(SoftwareDriver.IsVoicePlaying(0));
}

// The choice is both read and written. For the features {false, false, 0} the automatic 0 becomes
// 1, whereas {true, false, 6} also gets the standard mixer but keeps 0. The family picks between
// the P5 and P6 forms, and for the standard mixer it changes only the suffix.
TEST(MixerChoosing, FollowsTheProcessorAndTheSetting)
{
    struct Case {
        CpuFeatures cpu;
        int choice;
        MixerVariant variant;
        const char* suffix;
        int choiceAfter;
    };
    const char* std5 = " (Standard Blend Mode Mixer - Stereo 16bit)";
    const char* std6 = " (Standard Blend Mode Mixer P6 - Stereo 16bit)";
    const char* p5 = " (MMX P5 Optimized Mixer - Stereo 16bit)";
    const char* p6 = " (MMX P6 Optimized Mixer - Stereo 16bit)";
    const Case cases[] = {
        {{false, false, 0}, 0, MIXER_STANDARD, std5, 1},
        {{true, true, 6}, 1, MIXER_STANDARD, std6, 1},
        {{true, true, 5}, 1, MIXER_STANDARD, std5, 1},
        {{true, false, 6}, 0, MIXER_STANDARD, std6, 0},
        {{true, true, 6}, 2, MIXER_MMX_P5, p5, 2},
        {{true, true, 6}, 0, MIXER_MMX_P6, p6, 0},
        {{true, true, 15}, 3, MIXER_MMX_P6, p6, 3},
        {{true, true, 5}, 0, MIXER_MMX_P5, p5, 0},
        // Named, P6 is P6 whatever the family; unknown values stay automatic.
        {{true, true, 5}, MIXER_CHOICE_MMX_P6, MIXER_MMX_P6, p6, MIXER_CHOICE_MMX_P6},
        {{true, true, 5}, 8, MIXER_MMX_P5, p5, 8},
        // The interpolating variants need nothing of the processor.
        {{false, false, 0},
         MIXER_CHOICE_SINC,
         MIXER_SINC,
         " (Windowed Sinc 8-tap Mixer - Stereo 16bit)",
         MIXER_CHOICE_SINC},
        {{true, true, 6},
         MIXER_CHOICE_NEAREST,
         MIXER_NEAREST,
         " (Nearest Headroom Mixer - Stereo 16bit)",
         MIXER_CHOICE_NEAREST},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, as ChooseMixer may change it.
        int choice = c.choice;
        const char* suffix = nullptr;
        EXPECT_EQ(ChooseMixer(c.cpu, choice, &suffix), c.variant);
        EXPECT_STREQ(suffix, c.suffix);
        EXPECT_EQ(choice, c.choiceAfter);
    }
}

TEST(MixerChoosing, EachNameSelectsItsOwnVariant)
{
    // On an MMX processor of family 5, where "automatic" means MMX P5: "mmx-p6" once chose the
    // automatic value and played P5.
    const struct {
        const char* name;
        MixerVariant variant;
    } cases[] = {
        {"auto", MIXER_MMX_P5},     {"standard", MIXER_STANDARD}, {"mmx-p5", MIXER_MMX_P5}, {"mmx-p6", MIXER_MMX_P6},
        {"nearest", MIXER_NEAREST}, {"linear", MIXER_LINEAR},     {"cubic", MIXER_CUBIC},   {"sinc", MIXER_SINC},
    };
    for (const auto& c : cases) {
        int choice = MixerChoiceByName(c.name);
        // An unknown name gives -1, and going on with that would test the choice of an invalid
        // number.
        ASSERT_GE(choice, 0) << c.name;
        const char* suffix = nullptr;
        EXPECT_EQ(ChooseMixer({true, true, 5}, choice, &suffix), c.variant) << c.name;
    }
    // Names must match in full: the common beginning of "mmx-p5" and "mmx-p6" selects neither.
    EXPECT_EQ(MixerChoiceByName("mmx"), -1);
    EXPECT_EQ(MixerChoiceByName(""), -1);
}

// A fixed answer for DriverCpu, so the mixer chosen on opening does not vary with the machine that
// runs the tests.
CpuFeatures FamilySixWithMmx()
{
    return {true, true, 6};
}

// Sets processor, buffer length and latency after the reset and before a test opens the driver,
// which reads its settings at that moment.
class OpenedDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkReset(PLATFORM_HEADLESS);
        DriverCpu = FamilySixWithMmx;
        BufferMs = 30;
        LatencyMs = 35;
    }
    void TearDown() override { FrameworkReset(PLATFORM_SDL); }
};

// At 22050 Hz, 30 ms are 661.5 frames, cut to 661, and at 4 bytes per 16-bit stereo frame a block
// is 2644 bytes. The ring holds (2644 + 4096) << AccumShift bytes: 6740 for the MMX mixers and
// 13480 for the standard and cubic ones.
TEST_F(OpenedDriverTest, DescriptionAndRingFollowTheVariant)
{
    struct Case {
        int outputType, choice;
        const char* description;
        int accumShift, ringBytes;
    };
    const Case cases[] = {
        {2, 2, "Win32 Software Driver - Direct Sound output (MMX P5 Optimized Mixer - Stereo 16bit)", 0, 2644 + 4096},
        {2, 0, "Win32 Software Driver - Direct Sound output (MMX P6 Optimized Mixer - Stereo 16bit)", 0, 2644 + 4096},
        {1, 1, "Win32 Software Driver - WaveOut Multimedia output (Standard Blend Mode Mixer P6 - Stereo 16bit)", 1,
         (2644 + 4096) * 2},
        {2, MIXER_CHOICE_CUBIC,
         "Win32 Software Driver - Direct Sound output (Cubic Interpolation Mixer - Stereo 16bit)", 1,
         (2644 + 4096) * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        OutputType = c.outputType;
        MixerChoice = c.choice;
        ASSERT_TRUE(SoftwareDriver.OpenDriver(22050, 1));
        EXPECT_STREQ(DriverDescription, c.description);
        EXPECT_EQ(MixRate, 22050);
        EXPECT_EQ(FramesPerBlock, 661);
        EXPECT_EQ(BytesPerBlock, 2644);
        EXPECT_EQ(AccumShift, c.accumShift);
        EXPECT_EQ(RingBytes, c.ringBytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(MixRing) % 16, 0u);
        // The table belongs to the standard mixer alone; the cubic one has the same ring size but
        // builds none.
        EXPECT_EQ(c.choice == MIXER_CHOICE_STANDARD, VolumeTable8 != nullptr);
        // Closing within the loop lets each case open from nothing and shows that ring and table
        // are both given up.
        SoftwareDriver.CloseDriver();
        EXPECT_EQ(MixRing, nullptr);
        EXPECT_EQ(VolumeTable8, nullptr);
    }
}

// Before opening there is no ring, so EchoOn returns 0 and leaves EchoActive at 0 instead of
// recording a wish for later.
TEST_F(OpenedDriverTest, EchoNeedsTheRing)
{
    EXPECT_EQ(SoftwareDriver.EchoOn(), 0);
    EXPECT_EQ(EchoActive, 0);
    ASSERT_TRUE(SoftwareDriver.OpenDriver(22050, 1));
    EXPECT_NE(SoftwareDriver.EchoOn(), 0);
    EXPECT_EQ(EchoActive, 1);
    SoftwareDriver.EchoOff();
    EXPECT_EQ(EchoActive, 0);
}

// Listing needs no opened driver. Each call replaces the previous list, so the count drops from 3
// to 2 to 1 instead of adding up.
TEST_F(OpenedDriverTest, EnumOutputsListsTheDevicesOfTheOutputType)
{
    OutputType = 1;
    HeadlessSetWaveOutDevices(3);
    SoftwareDriver.EnumOutputs();
    EXPECT_EQ(DeviceCount, 3);
    EXPECT_STREQ(DeviceNames[0], "Headless Wave Out");
    OutputType = 2;
    SoftwareDriver.EnumOutputs();
    EXPECT_EQ(DeviceCount, 2);
    EXPECT_STREQ(DeviceNames[0], "Primary Sound Driver");
    EXPECT_STREQ(DeviceNames[1], "Headless Sound Device");
    SilentDriver.EnumOutputs();
    EXPECT_EQ(DeviceCount, 1);
    EXPECT_STREQ(DeviceNames[0], "No Sound Driver");
}

// Calls report success without any effect: eight voices are granted but no array exists, and a
// started voice is not playing. Code that relies on AllocVoices must therefore still expect a null
// VoiceArray.
TEST(SilentDriver, AcceptsEverythingAndPlaysNothing)
{
    // No fixture runs for this test, so it puts the idle list in order itself.
    VoiceListInit(&IdleVoices);
    EXPECT_STREQ(SilentDriver.name, "NoSound Driver");
    EXPECT_TRUE(SilentDriver.OpenDriver(22050, 1));
    EXPECT_STREQ(DriverDescription, "NoSound Driver");
    EXPECT_EQ(SilentDriver.AllocVoices(8), 8);
    EXPECT_EQ(VoiceArray.load(), nullptr);
    EXPECT_TRUE(SilentDriver.StartVoice(0, nullptr));
    EXPECT_FALSE(SilentDriver.IsVoicePlaying(0));
    EXPECT_EQ(SilentDriver.GetVoicePosition(0), 0);
    EXPECT_EQ(SilentDriver.GetSampleData(nullptr), nullptr);
    EXPECT_TRUE(SilentDriver.DriverSpare());
    SilentDriver.CloseDriver();
}

}  // namespace
