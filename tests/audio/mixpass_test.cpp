// mixpass_test.cpp -- MixPass: where the ticks fall in a stretch, and what a pass skips.
#include "audio/software_driver.h"
#include "audio_fixture.h"
#include "player/player.h"

#include <gtest/gtest.h>

using namespace brix;

namespace {

// The position of the module's voice at each tick: with a step of one frame per output frame it
// counts the frames mixed before the tick.
std::vector<uint32_t> TickPositions;
// Points into VoiceArray from SetUp until TearDown frees it; global because the handler receives
// only the Module.
Voice* Watched = nullptr;

void RecordTick(Module*)
{
    TickPositions.push_back(Watched->position);
}

class Pass : public ::testing::Test {
protected:
    void SetUp() override
    {
        MixRate = 22050;
        VoiceListInit(&IdleVoices);
        ASSERT_EQ(SoftwareDriver.AllocVoices(1), 1);
        ASSERT_TRUE(BuildVolumeTables());
        module = NewModule();
        ASSERT_NE(module, nullptr);
        module->tickHandler = RecordTick;
        // Counted in bytes at four per frame, which a pass scales by AccumShift: 441 frames are
        // 1764 bytes, or 3528 at a shift of 1. The countdown of 0 makes a tick due before the
        // first frame.
        module->tickLength = 441 * 4;
        module->tickCountdown = 0;
        module->paused = 0;
        Voice* v = &VoiceArray.load()[0];
        VoiceListRemove(v);
        VoiceListAppend(&module->voices, v);
        SetUpVoice(*v, &sample.rec, 0, 1, 0, 0, 0);
        Watched = v;
        TickPositions.clear();
        LinkTestModule(module);
        ring.assign(8192 * 2 + 256, 0);
    }
    void TearDown() override
    {
        // Unlinking comes first so that no later pass finds the module; the voice then leaves the
        // module's list before the module and the voice array are freed.
        UnlinkTestModule(module);
        Voice* v = &VoiceArray.load()[0];
        VoiceListRemove(v);
        FreeModule(module);
        FreeVoiceArray();
        FreeVolumeTables();
        Mixer = &StandardMixer;
        AccumShift = 0;
    }
    void Use(const MixerRoutines& m)
    {
        Mixer = &m;
        AccumShift = m.accumShift;
    }

    // Longer than the 1322 frames a case mixes, so the position never wraps at the loop end and
    // stays a plain frame count.
    TestSample sample{std::vector<int>(8000, 1), 8, false, LOOP_FORWARD, 0, 8000};
    Module* module = nullptr;
    std::vector<uint8_t> ring;
};

TEST_F(Pass, TicksFallOnTheirFrames)
{
    struct Case {
        const MixerRoutines* mixer;
        uint32_t bytes;
        uint32_t countdownAfter;
    };
    // Both mixers are asked for 661 frames: 5288 bytes at eight per frame, or 2644 at four. After
    // ticks at 0 and 441 the next is due at 882, 221 frames on, which is 884 bytes at four per
    // frame and twice that at eight.
    std::vector<Case> cases{{&StandardMixer, 2644 * 2, 884 * 2}};
#if defined(__SSE2__)
    cases.push_back({&MmxP5Mixer, 2644, 884});
#endif
    for (const Case& c : cases) {
        Use(*c.mixer);
        module->tickCountdown = 0;
        Watched->position = 0;
        TickPositions.clear();
        MixPass(ring.data(), c.bytes);
        EXPECT_EQ(TickPositions, (std::vector<uint32_t>{0, 441}));
        EXPECT_EQ(static_cast<uint32_t>(static_cast<int>(module->tickCountdown)), c.countdownAfter);
        EXPECT_EQ(Watched->position, 661u);
        EXPECT_EQ(MixBusy.load(), 0);
        // The next pass goes on from the countdown: one tick, at frame 441 + 441, and one frame
        // left before the next.
        TickPositions.clear();
        MixPass(ring.data(), c.bytes);
        EXPECT_EQ(TickPositions, (std::vector<uint32_t>{882}));
        EXPECT_EQ(static_cast<uint32_t>(static_cast<int>(module->tickCountdown)), 4u << c.mixer->accumShift);
    }
}

TEST_F(Pass, SkipsPausedAndStoppedModulesAndDoesNothingWithoutVoices)
{
    Use(StandardMixer);
    module->paused = 1;
    MixPass(ring.data(), 800);
    EXPECT_TRUE(TickPositions.empty());
    EXPECT_EQ(Watched->position, 0u);
    module->paused = 0;
    module->playing = 0;
    MixPass(ring.data(), 800);
    EXPECT_TRUE(TickPositions.empty());
    module->playing = 1;
    VoiceCount = 0;
    MixPass(ring.data(), 800);
    EXPECT_TRUE(TickPositions.empty());
    VoiceCount = 1;
    // The countdown is still 0 after the skipped passes, so a tick comes at once; 800 bytes are
    // only 100 frames, short of the next tick at 441.
    MixPass(ring.data(), 800);
    EXPECT_EQ(TickPositions.size(), 1u);
}

TEST_F(Pass, IdleVoicesPlayOverTheWholeStretch)
{
    Use(StandardMixer);
    // With the module stopped, the voice can advance only through the idle list.
    module->playing = 0;
    Voice* v = Watched;
    VoiceListRemove(v);
    VoiceListAppend(&IdleVoices, v);
    MixPass(ring.data(), 100 * 8);
    EXPECT_EQ(v->position, 100u);
    VoiceListRemove(v);
    VoiceListAppend(&module->voices, v);
}

}  // namespace
