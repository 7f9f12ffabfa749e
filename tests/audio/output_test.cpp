// output_test.cpp -- the WaveOut and DirectSound output devices on the headless backend.
#include "audio/dsound_output.h"
#include "audio/software_driver.h"
#include "audio/waveout_output.h"
#include "audio_fixture.h"
#include "framework/reset.h"
#include "platform/facade/clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/facade/headless_clock.h"
#include "platform/facade/message_box.h"
#include "platform/platform.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace brix;

namespace {

CpuFeatures FamilySixWithMmx()
{
    return {true, true, 6};
}

class OutputDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkReset(PLATFORM_HEADLESS);
        DriverCpu = FamilySixWithMmx;
        MixerChoice = 2;
    }
    void TearDown() override { FrameworkReset(PLATFORM_SDL); }
    // Opens the driver with one voice, as the player does.
    bool Open(int type, int bufferMs, int latencyMs)
    {
        OutputType = type;
        BufferMs = bufferMs;
        LatencyMs = latencyMs;
        if (!SoftwareDriver.OpenDriver(22050, 1))
            return false;
        return SoftwareDriver.AllocVoices(1) == 1;
    }
    // Starts voice 0 on a looping ramp: frame k holds k % 100 + 1, one frame per output frame, at
    // volume 1 on both channels, so that each output value names the frame it came from.
    void PlayRamp()
    {
        SoftwareDriver.SetVoiceFrequency(0, 22050);
        SoftwareDriver.SetVoicePan(0, -1);
        SoftwareDriver.SetVoiceVolume(0, 1);
        SoftwareDriver.StartVoice(0, &ramp.rec);
    }
    static TestSample MakeRamp()
    {
        std::vector<int> v(100);
        for (int i = 0; i < 100; ++i)
            v[i] = i + 1;
        return TestSample(v, 8, false, LOOP_FORWARD, 0, 100);
    }
    TestSample ramp = MakeRamp();
};

std::vector<int16_t> Played()
{
    const std::vector<uint8_t> bytes = HeadlessTakePlayedAudio();
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

// ---- WaveOut ----

TEST_F(OutputDevices, WaveOutPrimesEightBlocks)
{
    ASSERT_TRUE(Open(1, 40, 10));
    EXPECT_EQ(BytesPerBlock, 3528);
    EXPECT_EQ(RingBytes, 3528 + 4096);
    EXPECT_EQ(HeadlessWaveOutQueue(), (std::vector<DWORD_PTR>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(NextBlock, 0);
    EXPECT_EQ(RingPos, (8 * 3528) % (3528 + 4096));
    EXPECT_NE(RefillThread, nullptr);
}

TEST_F(OutputDevices, WaveOutRefillsEachFinishedBlockAcrossTheRingEnd)
{
    HeadlessRecordAudio(true);
    ASSERT_TRUE(Open(1, 40, 10));
    PlayRamp();
    // 882 frames are 40 ms: block 0 ends and is refilled, now with the ramp.
    HeadlessAdvance(40);
    EXPECT_EQ(HeadlessWaveOutQueue(), (std::vector<DWORD_PTR>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(NextBlock, 1);
    // Sixteen blocks later the nine ramp blocks have played, several of them rendered in two
    // parts across the ring's end.
    HeadlessAdvance(16 * 40);
    const std::vector<int16_t> played = Played();
    ASSERT_EQ(played.size(), 17u * 882 * 2);
    for (size_t f = 0; f < 8 * 882; ++f)
        ASSERT_EQ(played[2 * f], 0) << "primed before the voice started, frame " << f;
    for (size_t j = 0; j < 9 * 882; ++j) {
        const size_t f = 8 * 882 + j;
        ASSERT_EQ(played[2 * f], static_cast<int16_t>(j % 100 + 1)) << "frame " << f;
        ASSERT_EQ(played[2 * f + 1], static_cast<int16_t>(j % 100 + 1)) << "frame " << f;
    }
}

TEST_F(OutputDevices, WaveOutOpenFailuresShowTheirMessage)
{
    struct Case {
        MMRESULT code;
        const char* text;
    };
    const Case cases[] = {
        {MMSYSERR_BADDEVICEID, "Specified device ID is out of range."},
        {MMSYSERR_ALLOCATED, "Specified resource is already allocated."},
        {MMSYSERR_NOMEM, "Unable to allocate or lock memory."},
        {WAVERR_BADFORMAT, "Attempted to open with an unsupported wave format."},
        {WAVERR_SYNC, "Attempted to open a synchronous driver without specifying the WAVE_ALLOWSYNC flag."},
        {MMSYSERR_ERROR, "Unknown Error trying to open wave device!."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HeadlessClearMessageBoxes();
        HeadlessFailWaveOutOpen(c.code);
        DriverError = 0;
        EXPECT_FALSE(Open(1, 40, 10));
        EXPECT_EQ(DriverError, 4);
        ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
        EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.text);
        EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Error");
        EXPECT_EQ(WaveHandle, nullptr);
        SoftwareDriver.CloseDriver();
    }
}

TEST_F(OutputDevices, WaveOutDeviceBeyondTheLast)
{
    OutputDevice = 1;
    EXPECT_FALSE(Open(1, 40, 10));
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Specified device ID is out of range.");
}

TEST_F(OutputDevices, WaveOutCloseReturnsEveryBlockAndRefillsNothing)
{
    ASSERT_TRUE(Open(1, 40, 10));
    HeadlessAdvance(100);
    const int ringPos = RingPos;
    SoftwareDriver.CloseDriver();
    EXPECT_EQ(WaveHandle, nullptr);
    EXPECT_EQ(RefillThread, nullptr);
    EXPECT_TRUE(HeadlessWaveOutQueue().empty());
    EXPECT_EQ(RingPos, ringPos) << "the returned blocks were refilled";
    EXPECT_TRUE(std::all_of(std::begin(WaveBlocks), std::end(WaveBlocks), [](const WaveBlock& b) { return !b.data; }));
    HeadlessAdvance(100);
}

// ---- DirectSound ----

TEST(DirectSoundLatency, BytesAheadOfTheWriteCursor)
{
    EXPECT_EQ(LatencyBytesFor(35, 22050), 3088u);
    EXPECT_EQ(LatencyBytesFor(10, 22050), 884u);
    EXPECT_EQ(LatencyBytesFor(35, 44100), 6176u);
    EXPECT_EQ(LatencyBytesFor(1, 8000), 32u);
}

uint32_t WriteCursor()
{
    DWORD play = 0, write = 0;
    DsBuffer->GetCurrentPosition(&play, &write);
    return write;
}

uint32_t AheadOfWriteCursor()
{
    return (WriteOffset + DsBufferBytes - WriteCursor()) % DsBufferBytes;
}

TEST_F(OutputDevices, DirectSoundFirstPassWritesABlockAtTheLatency)
{
    ASSERT_TRUE(Open(2, 30, 35));
    EXPECT_EQ(LatencyBytes, 3088u);
    EXPECT_EQ(DsBufferBytes, (2644u + 3088u) * 2);
    // The thread's first pass ran at the open, with the write cursor 10 ms ahead of the play
    // cursor at 0.
    EXPECT_EQ(WriteOffset, 880u + 3088u + 2644u);
    EXPECT_EQ(RingPos, 2644);
    EXPECT_FALSE(Resync);
    // Each later pass keeps the data LatencyMs plus a block ahead of the write cursor.
    for (int pass = 0; pass < 10; ++pass) {
        HeadlessAdvance(30);
        EXPECT_EQ(AheadOfWriteCursor(), 3088u + 2644u) << pass;
    }
}

TEST_F(OutputDevices, DirectSoundDriftCorrection)
{
    ASSERT_TRUE(Open(2, 30, 35));
    // A stretch beyond 2048 bytes of drift restarts the write position, unless the pass catches
    // up (DriftCatchUp), which restarts only data no longer ahead or more than a block too far.
    struct Case {
        const char* name;
        int ahead;               // bytes of written data ahead of the write cursor before the pass
        uint32_t amount;         // bytes the pass writes
        bool restart;            // the write position starts over at the write cursor + latency
        uint32_t catchUpAmount;  // the same with DriftCatchUp
        bool catchUpRestart;
    };
    const Case cases[] = {
        {"on time", 3088, 2644, false, 2644, false},
        {"short by 88", 3000, 2644 + 88, false, 2644 + 88, false},
        {"long by 1000", 4088, 2644 - 1000, false, 2644 - 1000, false},
        {"2112 too far", 5200, 2644, true, 2644 - 2112, false},
        {"a block too far", 3088 + 2644, 2644, true, 0, false},
        {"short by 2088", 1000, 2644, true, 2644 + 2088, false},
        {"at the write cursor", 0, 2644, true, 2644 + 3088, false},
        {"100 behind", -100, 2644, true, 2644, true},
    };
    for (const bool catchUp : {false, true}) {
        DriftCatchUp = catchUp;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (catchUp ? ", catching up" : ""));
            const uint32_t amount = catchUp ? c.catchUpAmount : c.amount;
            const bool restart = catchUp ? c.catchUpRestart : c.restart;
            const uint32_t write = WriteCursor();
            WriteOffset = (write + DsBufferBytes + c.ahead) % DsBufferBytes;
            const int ringBefore = RingPos;
            DirectSoundOutput.FillDevice();
            const uint32_t start =
                restart ? (write + 3088) % DsBufferBytes : (write + DsBufferBytes + c.ahead) % DsBufferBytes;
            EXPECT_EQ(WriteOffset, (start + amount) % DsBufferBytes);
            EXPECT_EQ(RingPos, static_cast<int>((ringBefore + amount) % static_cast<uint32_t>(RingBytes)));
        }
    }
}

TEST_F(OutputDevices, DirectSoundPassesMissedPlayOldSoundUnlessCaughtUp)
{
    struct Case {
        const char* name;
        bool catchUp;   // DriftCatchUp
        int missed;     // passes in a row whose Lock fails
        bool oldSound;  // the play cursor passes bytes written before its last round
    };
    const Case cases[] = {
        {"no pass missed", false, 0, false},
        {"one missed, restarting", false, 1, true},  // the restart leaves a stretch unwritten
        {"no pass missed, catching up", true, 0, false},
        {"one missed, catching up", true, 1, false},
        {"two missed, catching up", true, 2, true},  // the cursor ran past the written data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameworkReset(PLATFORM_HEADLESS);
        DriverCpu = FamilySixWithMmx;
        MixerChoice = 2;
        DriftCatchUp = c.catchUp;
        ASSERT_TRUE(Open(2, 30, 35));
        HeadlessAdvance(300);
        HeadlessFailNextLocks(c.missed);
        HeadlessAdvance(300);
        EXPECT_EQ(HeadlessDirectSoundRecord().unwrittenBytesPlayed > 0, c.oldSound)
            << HeadlessDirectSoundRecord().unwrittenBytesPlayed << " bytes of old sound";
        SoftwareDriver.CloseDriver();
        FreeVoiceArray();
        VoiceListInit(&IdleVoices);
    }
}

TEST_F(OutputDevices, DirectSoundLostBufferIsRestored)
{
    ASSERT_TRUE(Open(2, 30, 35));
    HeadlessAdvance(45);
    HeadlessLoseSoundBuffers();
    DWORD status = 0;
    DsBuffer->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_BUFFERLOST);
    // The pass at 60 ms restores it and starts the write position over from the write cursor.
    HeadlessAdvance(15);
    DsBuffer->GetStatus(&status);
    EXPECT_FALSE(status & DSBSTATUS_BUFFERLOST);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    EXPECT_TRUE(status & DSBSTATUS_LOOPING);
    EXPECT_EQ(AheadOfWriteCursor(), 3088u + 2644u);
}

TEST_F(OutputDevices, DirectSoundFailedLockSkipsThePass)
{
    ASSERT_TRUE(Open(2, 30, 35));
    WriteOffset = (WriteCursor() + LatencyBytes) % DsBufferBytes;
    const uint32_t offset = WriteOffset;
    const int ringPos = RingPos;
    HeadlessFailNextLocks(1);
    DirectSoundOutput.FillDevice();
    EXPECT_EQ(WriteOffset, offset);
    EXPECT_EQ(RingPos, ringPos);
}

TEST_F(OutputDevices, DirectSoundPlaysWhatWasMixed)
{
    HeadlessRecordAudio(true);
    ASSERT_TRUE(Open(2, 30, 35));
    PlayRamp();
    HeadlessAdvance(1000);
    const std::vector<int16_t> played = Played();
    // Silence until the first pass that had the voice reaches the play cursor, then the ramp,
    // continuous across passes, wraps of the ring and of the buffer.
    size_t first = 0;
    while (first < played.size() / 2 && played[2 * first] == 0)
        ++first;
    ASSERT_LT(first, played.size() / 2);
    for (size_t f = first; f < played.size() / 2; ++f)
        ASSERT_EQ(played[2 * f], static_cast<int16_t>((f - first) % 100 + 1)) << "frame " << f;
}

TEST_F(OutputDevices, DirectSoundOpenFailures)
{
    struct Case {
        HeadlessDsStep step;
        HRESULT code;
        uint8_t playerError;
        const char* box;  // the message shown, or null
    };
    const Case cases[] = {
        {DS_STEP_CREATE, DSERR_NODRIVER, 1, nullptr},
        {DS_STEP_COOPERATIVE_LEVEL, DSERR_INVALIDPARAM, 2, nullptr},
        {DS_STEP_CREATE_PRIMARY, DSERR_OUTOFMEMORY, 3, nullptr},
        {DS_STEP_SET_FORMAT, DSERR_INVALIDPARAM, 4, "DSERR_INVALIDPARAM"},
        {DS_STEP_SET_FORMAT, DSERR_OUTOFMEMORY, 4, "DSERR_OUTOFMEMORY"},
        {DS_STEP_SET_FORMAT, DSERR_UNSUPPORTED, 4, "DSERR_UNSUPPORTED"},
        {DS_STEP_SET_FORMAT, DSERR_INVALIDCALL, 4, "DSERR_INVALIDCALL"},
        {DS_STEP_SET_FORMAT, DSERR_PRIOLEVELNEEDED, 4, "DSERR_PRIOLEVELNEEDED"},
        {DS_STEP_SET_FORMAT, DSERR_BADFORMAT, 4, "DSERR_BADFORMAT"},
        {DS_STEP_SET_FORMAT, DSERR_GENERIC, 4, nullptr},
        {DS_STEP_PLAY_PRIMARY, DSERR_GENERIC, 5, nullptr},
        {DS_STEP_CREATE_SECONDARY, DSERR_OUTOFMEMORY, 3, nullptr},
        {DS_STEP_PLAY_SECONDARY, DSERR_BUFFERLOST, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.playerError));
        HeadlessAudioReset();
        HeadlessClearMessageBoxes();
        HeadlessFailDirectSound(c.step, c.code);
        DriverError = 0;
        EXPECT_FALSE(Open(2, 30, 35));
        EXPECT_EQ(DriverError, c.playerError);
        if (c.box) {
            ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
            EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.box);
            EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "error");
        } else {
            EXPECT_TRUE(HeadlessMessageBoxes().empty());
        }
        EXPECT_EQ(HeadlessDirectSoundRecord().liveObjects, 0) << "a failed open keeps nothing";
        EXPECT_EQ(MixThread, nullptr);
        SoftwareDriver.CloseDriver();
    }
}

TEST_F(OutputDevices, DirectSoundDeviceZeroIsTheDefaultDevice)
{
    ASSERT_TRUE(Open(2, 30, 35));
    EXPECT_FALSE(HeadlessDirectSoundRecord().lastCreateHadGuid);
    EXPECT_EQ(HeadlessDirectSoundRecord().lastCooperativeLevel, DSSCL_PRIORITY);
    EXPECT_TRUE(HeadlessDirectSoundRecord().primaryPlaying);
    EXPECT_EQ(HeadlessDirectSoundRecord().lastPrimaryFormat.nAvgBytesPerSec, 22050u * 4);
    SoftwareDriver.CloseDriver();
    EXPECT_EQ(HeadlessDirectSoundRecord().liveObjects, 0);
    OutputDevice = 1;
    ASSERT_TRUE(Open(2, 30, 35));
    const HeadlessDsRecord record = HeadlessDirectSoundRecord();
    ASSERT_TRUE(record.lastCreateHadGuid);
    EXPECT_EQ(std::memcmp(&record.lastCreateGuid, &DeviceGuids[1], sizeof(GUID)), 0);
}

// The tick handler of a module whose first tick takes 50 ms: the virtual times at which ticks ran.
std::vector<DWORD> TickTimes;
bool SlowTickDone = false;

void SlowFirstTick(Module*)
{
    if (TickTimes.empty() || TickTimes.back() != GetTickCount())
        TickTimes.push_back(GetTickCount());
    if (!SlowTickDone) {
        SlowTickDone = true;
        Sleep(50);
        TickTimes.push_back(GetTickCount());
    }
}

TEST_F(OutputDevices, DirectSoundThreadSleepsWhatThePeriodLeaves)
{
    Module* m = NewModule();
    ASSERT_NE(m, nullptr);
    m->tickHandler = SlowFirstTick;
    m->tickLength = 441 * 4;
    TickTimes.clear();
    SlowTickDone = false;
    LinkTestModule(m);
    // The pass at the open finds no voices yet; the one at 30 ms ticks and takes 50 ms, so the
    // next starts 1 ms after it ends, and the one after a whole period later.
    ASSERT_TRUE(Open(2, 30, 35));
    HeadlessAdvance(120);
    EXPECT_EQ(TickTimes, (std::vector<DWORD>{30, 80, 81, 111}));
    SoftwareDriver.CloseDriver();
    UnlinkTestModule(m);
    FreeModule(m);
}

}  // namespace

namespace {

TEST_F(OutputDevices, DirectSoundReopenWithASmallerBufferKeepsWriting)
{
    ASSERT_TRUE(Open(2, 30, 35));
    HeadlessAdvance(30);
    SoftwareDriver.CloseDriver();
    FreeVoiceArray();
    VoiceListInit(&IdleVoices);
    ASSERT_TRUE(Open(2, 5, 5));
    EXPECT_LT(WriteOffset, DsBufferBytes);
    const int ringPos = RingPos;
    HeadlessAdvance(20);
    EXPECT_NE(RingPos, ringPos) << "the passes after the re-open mix again";
}

}  // namespace
